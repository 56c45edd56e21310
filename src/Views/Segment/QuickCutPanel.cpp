/*
 * Keeps a fixed set of rows in step with the cut list and the playhead. Store signals lead either
 * to reloadSegments, which reads everything again, or to followPlayhead, which reads the active
 * index alone; both end in rebuild, which picks the visible segments and fills, shows or hides the
 * slots. The size comes from the parent's width through updateMetrics, so the panel listens to its
 * parent's resize events. The hover animation changes nothing but the painted background.
 */
#include "Views/Segment/QuickCutPanel.h"

#include "DesignSystem/CardShadowEffect.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionAnimator.h"
#include "DesignSystem/Palette.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Segment/QuickCutRow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr double kCornerRadius = 6;
// updateMetrics indexes the slots by position in m_visible, so there must be at least as many
// slots as segments that can be visible at once.
constexpr int kSlotCount = 3;
// The platform's frosted material has no equal here: a thin veil of the
// panel colour stands in for it under the tinted layer.
constexpr double kMaterialOpacity = 0.3;
} // namespace

QuickCutPanel::QuickCutPanel(const QuickCutEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_env(environment)
{
    setObjectName(QStringLiteral("quickCutPanel"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Rows belong to slots, not to segments: a row keeps its own state while
    // the segment it shows changes (it closes what must not carry over).
    for (int i = 0; i < kSlotCount; ++i) {
        auto *row = new QuickCutRow(m_env, this);
        row->hide();
        m_layout->addWidget(row);
        m_slots.append(row);
    }

    m_hover = new MotionAnimator(this);
    // update() has several overloads; this picks the one without arguments, so each animation step
    // repaints the panel.
    connect(m_hover, &MotionAnimator::valueChanged, this, qOverload<>(&QWidget::update));
    // The panel floats over the playing video: its shadow is drawn from its
    // shape, not by blurring the panel again with every frame.
    setGraphicsEffect(new CardShadowEffect(
        kCornerRadius,
        [this]() -> std::optional<QRectF> {
            if (m_visible.isEmpty())
                return std::nullopt;
            return QRectF(rect());
        },
        this));

    if (CutPointStore *cuts = m_env.cutPointStore) {
        connect(cuts, &CutPointStore::cutPointsChanged, this, &QuickCutPanel::reloadSegments);
        // The rows look up names, groups and export choices in the store themselves, so a refresh
        // is enough here. isHidden() tests a row's own flag, so rows in use are refreshed even
        // while the panel itself is hidden.
        connect(cuts, &CutPointStore::segmentsChanged, this, [this] {
            for (QuickCutRow *row : std::as_const(m_slots))
                if (!row->isHidden())
                    row->refresh();
        });
    }
    if (VideoStore *video = m_env.videoStore) {
        connect(video, &VideoStore::currentTimeChanged, this, &QuickCutPanel::followPlayhead);
        connect(video, &VideoStore::durationChanged, this, &QuickCutPanel::reloadSegments);
        connect(video, &VideoStore::videoPathChanged, this, &QuickCutPanel::reloadSegments);
        connect(video, &VideoStore::isPortraitDisplayChanged, this, &QuickCutPanel::updateMetrics);
    }
    // A parent passed to the constructor does not reach the event() override below, so the first
    // watch is set up by hand.
    watchParent();
    reloadSegments();
}

QList<QuickCutRow *> QuickCutPanel::rows() const
{
    return m_slots.mid(0, m_visible.size());
}

void QuickCutPanel::reloadSegments()
{
    m_segments = m_env.cutPointStore ? m_env.cutPointStore->cutSegments() : QList<CutSegment>();
    m_activeIndex = m_env.cutPointStore ? m_env.cutPointStore->activeSegmentIndex() : -1;
    rebuild();
}

void QuickCutPanel::followPlayhead()
{
    // Runs on every playhead change: finding the segment is cheap, the rows
    // are only touched when it is another one.
    const int active = m_env.cutPointStore ? m_env.cutPointStore->activeSegmentIndex() : -1;
    // While the playhead runs on inside segment 2 the index stays 2 and the work ends here;
    // crossing into segment 3 rebuilds the rows.
    if (active == m_activeIndex)
        return;
    m_activeIndex = active;
    rebuild();
}

void QuickCutPanel::rebuild()
{
    const int oldCount = int(m_visible.size());
    m_visible = QuickCutLayout::visibleSegments(m_segments, m_activeIndex);
    // This must come before the loop, which copies the compact flag and the name width from
    // m_metrics into each row's content.
    updateMetrics();
    for (int i = 0; i < m_slots.size(); ++i) {
        QuickCutRow *row = m_slots.at(i);
        if (i < m_visible.size()) {
            QuickCutRow::Content content;
            content.visible = m_visible.at(i);
            content.isCompact = m_metrics.isCompact;
            content.nameWidth = m_metrics.nameWidth;
            content.activeIndex = m_activeIndex;
            content.segmentCount = int(m_segments.size());
            row->setContent(content);
            row->show();
        } else {
            row->hide();
        }
    }
    // updateMetrics asks for a new layout when the metrics change; a change in the number of rows
    // alters the height alone and has to be reported separately.
    if (oldCount != int(m_visible.size()))
        updateGeometry();
}

double QuickCutPanel::availableWidth() const
{
    const QWidget *host = parentWidget();
    return (host ? host->width() : width()) - 2.0 * QuickCutLayout::kHorizontalInset;
}

void QuickCutPanel::updateMetrics()
{
    const bool portrait = m_env.videoStore && m_env.videoStore->isPortraitDisplay();
    const QuickCutLayout::Metrics metrics = QuickCutLayout::metrics(availableWidth(), portrait);
    if (metrics == m_metrics)
        return;
    // A new panel width alone does not concern the rows. When the columns change, each row gets
    // its own content back with just these two values replaced, so its segment id stays the same
    // and an open menu or popover is kept.
    const bool compactChanged = metrics.isCompact != m_metrics.isCompact || metrics.nameWidth != m_metrics.nameWidth;
    m_metrics = metrics;
    if (compactChanged) {
        for (int i = 0; i < m_visible.size(); ++i) {
            QuickCutRow::Content content = m_slots.at(i)->content();
            content.isCompact = m_metrics.isCompact;
            content.nameWidth = m_metrics.nameWidth;
            m_slots.at(i)->setContent(content);
        }
    }
    updateGeometry();
}

QSize QuickCutPanel::sizeHint() const
{
    if (m_visible.isEmpty())
        return QSize(0, 0);
    return QSize(m_metrics.panelWidth, QuickCutLayout::kRowHeight * int(m_visible.size()));
}

void QuickCutPanel::watchParent()
{
    // The filter moves with the panel: it is taken off the old parent before it goes on the new
    // one, so resizes of a former parent no longer count.
    if (m_watchedParent == parentWidget())
        return;
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parentWidget();
    if (m_watchedParent)
        m_watchedParent->installEventFilter(this);
    updateMetrics();
}

bool QuickCutPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        updateMetrics();
    return QWidget::eventFilter(watched, event);
}

bool QuickCutPanel::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        watchParent();
    return QWidget::event(event);
}

void QuickCutPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing starts with the pointer elsewhere; an Enter follows if it is not.
    m_hovering = false;
    m_hover->jumpTo(0.0);
    reloadSegments();
}

void QuickCutPanel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    m_hover->animateTo(1.0, Motion::highlight());
}

void QuickCutPanel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    m_hover->animateTo(0.0, Motion::highlight());
}

void QuickCutPanel::paintEvent(QPaintEvent *)
{
    if (m_visible.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // Runs from 0 (pointer away) to 1 (pointer over). Half-way in the dark scheme the tint is 0.4
    // + 0.5 × 0.5 = 0.65 and the painter's opacity 0.82 + 0.18 × 0.5 = 0.91; the two multiply, as
    // do the opacity and the veil.
    const double t = m_hover->value();
    const bool dark = Palette::currentScheme() == ColorAppearance::dark;
    const double tint = dark ? 0.4 + (0.9 - 0.4) * t : 0.52 + (0.94 - 0.52) * t;
    // Only the background fades away from the pointer; the rows stay as they are.
    painter.setOpacity(0.82 + (1.0 - 0.82) * t);
    painter.fillPath(shape, Palette::withOpacity(Palette::surfacePanel(), kMaterialOpacity));
    painter.fillPath(shape, Palette::withOpacity(Palette::surfacePanel(), tint));
}
