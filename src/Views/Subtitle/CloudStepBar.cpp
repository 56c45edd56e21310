/*
 * Draws a list of task steps as mark-and-name groups with lines between them. A changed list
 * replaces the stored one and triggers a full rebuild, and so does a change of language or
 * palette, because texts and tinted marks are fixed when the labels are made. The static functions
 * map a state or stage to what is shown and depend on no instance.
 */
#include "Views/Subtitle/CloudStepBar.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// A hairline that takes whatever width the row has left over.
class Connector : public QWidget
{
public:
    explicit Connector(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("stepConnector"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(0);
        setFixedHeight(1);
    }
    // A hint of zero width lets the line vanish when space is short, while its stretch factor in
    // the row makes it grow when there is room.
    QSize sizeHint() const override { return QSize(0, 1); }
    QSize minimumSizeHint() const override { return QSize(0, 1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Palette::withOpacity(Palette::textSecondary(), 0.25));
    }
};

} // namespace

CloudStepBar::CloudStepBar(const QList<CloudTaskStep> &steps, QWidget *parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSteps(steps);
}

void CloudStepBar::setSteps(const QList<CloudTaskStep> &steps)
{
    // Repeated reports of the same steps cost no rebuild. An empty list passed to the constructor
    // also stops here, which leaves the row empty.
    if (steps == m_steps)
        return;
    m_steps = steps;
    rebuild();
}

QString CloudStepBar::symbolFor(CloudTaskStepState state)
{
    switch (state) {
    case CloudTaskStepState::current: return QStringLiteral("circle.inset.filled");
    case CloudTaskStepState::done: return QStringLiteral("checkmark.circle.fill");
    case CloudTaskStepState::failed: return QStringLiteral("xmark.circle.fill");
    case CloudTaskStepState::skipped: return QStringLiteral("minus.circle");
    case CloudTaskStepState::canceled: return QStringLiteral("slash.circle");
    // Pending and unknown states share the plain circle, so a state without a mark of its own
    // looks like a step not yet reached.
    case CloudTaskStepState::pending:
    case CloudTaskStepState::unknown: break;
    }
    return QStringLiteral("circle");
}

QColor CloudStepBar::colorFor(CloudTaskStepState state)
{
    switch (state) {
    case CloudTaskStepState::current: return Palette::active();
    case CloudTaskStepState::done: return Palette::success();
    case CloudTaskStepState::failed: return Palette::danger();
    // Skipped, canceled, pending and unknown steps all get the muted colour; the first two are
    // told apart by their symbols.
    default: break;
    }
    return Palette::textTertiary();
}

QString CloudStepBar::labelFor(CloudStage code)
{
    using namespace L10nKeys;
    switch (code) {
    case CloudStage::uploaded: return L10n::text(Cloud::stepUploaded);
    case CloudStage::queued: return L10n::text(Cloud::stepQueued);
    case CloudStage::prechecking: return L10n::text(Cloud::stepPrechecking);
    case CloudStage::submitting: return L10n::text(Cloud::stepSubmitting);
    case CloudStage::recognizing: return L10n::text(Cloud::stepRecognizing);
    case CloudStage::finalizing: return L10n::text(Cloud::stepFinalizing);
    default: break;
    }
    return QStringLiteral("—");
}

// Replaces all groups and lines from m_steps. Pointers taken earlier from groups() or connectors()
// must not be used after this, as the old widgets are queued for deletion.
void CloudStepBar::rebuild()
{
    while (QLayoutItem *item = m_row->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_groups.clear();
    m_connectors.clear();
    QFont markFont = Typography::system(10, QFont::DemiBold);
    const qreal dpr = devicePixelRatioF();
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        const CloudTaskStep &step = m_steps.at(i);
        auto *group = new QWidget(this);
        // Names count from zero: the first group is "step0".
        group->setObjectName(QStringLiteral("step%1").arg(i));
        // Names are never squeezed: the connecting lines give way first.
        group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *mark = new QLabel(group);
        mark->setObjectName(QStringLiteral("stepMark"));
        // Symbol and colour are also kept as properties, since they cannot be read back from the
        // finished pixmap.
        mark->setProperty("symbol", symbolFor(step.state));
        mark->setProperty("markColor", colorFor(step.state));
        mark->setPixmap(AppIcons::tinted(symbolFor(step.state), markFont.pixelSize(), colorFor(step.state), dpr));
        auto *name = new QLabel(labelFor(step.code), group);
        name->setObjectName(QStringLiteral("stepName"));
        name->setTextFormat(Qt::PlainText);
        name->setFont(Typography::micro());
        Foreground::set(name, step.state == CloudTaskStepState::current ? Palette::textPrimary()
                                                                         : Palette::textTertiary());
        row->addWidget(mark);
        row->addWidget(name);
        m_row->addWidget(group);
        m_groups.append(group);
        // A line follows every group but the last: three steps give group, line, group, line,
        // group, so there are three groups and two connectors.
        if (i + 1 < m_steps.size()) {
            auto *line = new Connector(this);
            // Only the lines have a stretch factor, and it is equal, so they share the spare width
            // evenly.
            m_row->addWidget(line, 1);
            m_connectors.append(line);
        }
    }
}

void CloudStepBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
}
