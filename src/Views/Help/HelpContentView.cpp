/*
 * Shows the keyboard reference as titled sections of key caps with descriptions. The constructor
 * sets up the fixed frame of header, body holder and stretch; refresh() gets the sections from
 * HelpReference and puts a newly built body into the holder. Changes of shortcuts, speed presets,
 * language or palette all lead to refresh(), so rows are replaced and not updated in place. An
 * embedded view goes without the page title and tutorial button, which is why refresh() checks
 * both pointers.
 */
#include "Views/Help/HelpContentView.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Help.h"
#include "Localization/LocalizationStore.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Shared/GuideFonts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// One key cap: the key text on a rounded plate, accent for a configurable
// key, neutral for a fixed one; colours read at each paint.
class Keycap : public QWidget
{
public:
    Keycap(const QString &text, bool configurable, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_configurable(configurable)
    {
        setFont(Typography::system(11, QFont::DemiBold));
        const QFontMetrics metrics(font());
        // The 12 leaves 6 on either side of the centred text. A letter 7 wide gives 19 and is
        // raised to 22, so that short keys look alike; a name 30 wide gives 42.
        setFixedSize(std::max(22, metrics.horizontalAdvance(m_text) + 12), metrics.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = m_configurable ? Palette::withOpacity(Palette::active(), 0.12)
                                           : Palette::withOpacity(Palette::textTertiary(), 0.4);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(plate, fill);
        painter.setPen(m_configurable ? Palette::active() : Palette::textPrimary());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    bool m_configurable;
};

} // namespace

HelpContentView::HelpContentView(ConfigStore *configStore, WindowOpener openWindow, bool embedded, QWidget *parent)
    : QWidget(parent)
    , m_config(configStore)
    , m_openWindow(std::move(openWindow))
    , m_embedded(embedded)
{
    setObjectName(QStringLiteral("helpContent"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout();
    header->setSpacing(6);
    header->setContentsMargins(0, 0, 0, 8);
    if (!m_embedded) {
        m_title = plainLabel(GuideFonts::pageTitle(), this);
        header->addWidget(m_title);
    }
    // Made in both forms, so refresh() and shownSubtitle() use it without a check.
    m_subtitle = plainLabel(GuideFonts::callout(), this);
    m_subtitle->setWordWrap(true);
    header->addWidget(m_subtitle);
    if (!m_embedded) {
        m_tutorial = new AppButton(QString(), AppButtonStyle::secondary(), this);
        m_tutorial->setSystemImage(QStringLiteral("book"));
        connect(m_tutorial, &QAbstractButton::clicked, this, [this] {
            if (m_openWindow)
                m_openWindow(AuxiliaryWindow::tutorialId);
        });
        header->addSpacing(2);
        header->addWidget(m_tutorial, 0, Qt::AlignLeft);
    }
    column->addLayout(header);
    // Keeps the body's place in the column, so refresh() can swap it without touching the header
    // above or the stretch below.
    m_bodyHost = new QVBoxLayout();
    m_bodyHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodyHost);
    // Takes up spare height, so the content stays at the top.
    column->addStretch(1);

    // Without a configuration the view shows defaults and follows just the language and the
    // palette.
    if (m_config) {
        // These three signals cover what refresh() reads from the configuration: the shortcuts,
        // and the active speed preset, which changes when its values are edited or another one is
        // picked.
        connect(m_config, &ConfigStore::shortcutsChanged, this, &HelpContentView::refresh);
        connect(m_config, &ConfigStore::speedPresetsChanged, this, &HelpContentView::refresh);
        connect(m_config, &ConfigStore::activeSpeedPresetIndexChanged, this, &HelpContentView::refresh);
    }
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &HelpContentView::refresh);
    refresh();
}

QString HelpContentView::shownSubtitle() const
{
    return m_subtitle->text();
}

QStringList HelpContentView::capsAccessibleNames() const
{
    // One flat list over the sections, in the order refresh() laid the rows out.
    QStringList names;
    for (const QWidget *row : m_capsRows)
        names.append(row->accessibleName());
    return names;
}

void HelpContentView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The labels hold colours set as values, so they are set again here; the key caps read theirs
    // while painting.
    if (event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

void HelpContentView::refresh()
{
    const Shortcuts shortcuts = m_config ? m_config->shortcuts() : Shortcuts();
    // value(0) gives a default-made preset should the list be empty, where indexing would read out
    // of range.
    const SpeedPreset preset = m_config ? m_config->activeSpeedPreset() : SpeedPreset::defaultPresets().value(0);
    const QString presetName = m_config ? m_config->activeSpeedPresetDisplayName() : QString();
    m_sections = HelpReference::sections(shortcuts, preset, presetName);

    if (m_title) {
        m_title->setText(L10n::text(L10nKeys::Help::title));
        Foreground::set(m_title, Palette::textPrimary());
    }
    m_subtitle->setText(HelpReference::subtitle(m_embedded, preset, presetName));
    Foreground::set(m_subtitle, Palette::textSecondary());
    if (m_tutorial)
        m_tutorial->setText(L10n::text(L10nKeys::Help::openTutorial));

    // The sections are drawn anew: their rows follow the configuration.
    m_capsRows.clear();
    // The new body is completed before the old one is taken out below. Its labels, caps and
    // dividers are its children, so they go with it at the next refresh.
    auto *body = new QWidget(this);
    auto *sections = new QVBoxLayout(body);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(0);
    for (const HelpReference::Section &section : m_sections) {
        // The layout's own spacing is 0, so the gaps are set one by one: 18 above the divider, 10
        // below it and 10 under the title.
        sections->addSpacing(18);
        sections->addWidget(new DividerLine(body));
        sections->addSpacing(10);
        QLabel *title = plainLabel(GuideFonts::headline(), body);
        title->setText(section.title);
        Foreground::set(title, Palette::textPrimary());
        sections->addWidget(title);
        sections->addSpacing(10);
        auto *grid = new QGridLayout();
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(8);
        // Each section has its own grid. The fixed 118 here and on the caps makes the descriptions
        // line up across sections, at 118 + 16 = 134 from the left.
        grid->setColumnMinimumWidth(0, 118);
        grid->setColumnStretch(1, 1);
        for (int r = 0; r < section.rows.size(); ++r) {
            const HelpReference::Row &row = section.rows[r];
            auto *caps = new QWidget(body);
            caps->setFixedWidth(118);
            auto *capsLayout = new QHBoxLayout(caps);
            capsLayout->setContentsMargins(0, 0, 0, 0);
            capsLayout->setSpacing(3);
            for (const QString &key : row.keys)
                capsLayout->addWidget(new Keycap(key, row.configurable, caps), 0, Qt::AlignVCenter);
            // Packs the caps to the left of their fixed width.
            capsLayout->addStretch(1);
            // The caps are drawn by hand and offer no text to assistive tools, so the row as a
            // whole carries a name.
            caps->setAccessibleName(HelpReference::accessibilityLabel(row));
            m_capsRows.append(caps);
            QLabel *description = plainLabel(GuideFonts::callout(), body);
            // Long descriptions grow downwards, and the caps stay centred beside them.
            description->setWordWrap(true);
            description->setText(row.description);
            Foreground::set(description, Palette::textPrimary());
            grid->addWidget(caps, r, 0, Qt::AlignLeft | Qt::AlignVCenter);
            grid->addWidget(description, r, 1, Qt::AlignVCenter);
        }
        sections->addLayout(grid);
    }
    // Null on the first run. removeWidget only takes the old body out of the layout; deleteLater
    // frees it and its children once control is back in the event loop, as the signal that led
    // here may still be running.
    if (m_body) {
        m_bodyHost->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    m_bodyHost->addWidget(body);
}
