/*
 * Shows the kept time, a bar and a percentage on one line, and runs the tooltip that floats over
 * it. Hovering the line or the tooltip feeds HoverTooltipState, whose visibleChanged signal leads
 * to onVisibleChanged(), which creates, fills and fades the tooltip. The fade's valueChanged
 * handler sets the opacity and disposes of the tooltip once it has faded out. Nothing here listens
 * to the stores, so the owner has to call refresh() when the segments change.
 */
#include "Views/SegmentList/CutSegmentsAvailableStats.h"

#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionAnimator.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/LocalizedDomain.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/HoverTooltipState.h"
#include "Stores/Segment/CutPointStore.h"
#include "Views/SegmentList/SegmentUtilizationBar.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Keys = L10nKeys::SegmentList;

namespace {

constexpr int kPadV = 8;
constexpr int kPadH = 12;
constexpr int kLineSpacing = 3;

QFont emphasisedFont()
{
    QFont f = Typography::caption();
    f.setWeight(QFont::Medium);
    return f;
}

} // namespace

// ---------------------------------------------------------------- tooltip

SegmentStatsTooltip::SegmentStatsTooltip(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    // Without tracking, moves arrive only while a button is held, and the line's event filter
    // needs them to tell whether the pointer is still over the line.
    setMouseTracking(true);
    Shadow::floatingShadow(this);
}

// The tooltip sits in no layout, so it resizes itself to the new text.
void SegmentStatsTooltip::setLines(const QStringList &lines, int emphasised)
{
    m_lines = lines;
    m_emphasised = emphasised;
    updateGeometry();
    resize(sizeHint());
    update();
}

void SegmentStatsTooltip::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

QSize SegmentStatsTooltip::sizeHint() const
{
    const QFontMetrics strong(emphasisedFont());
    const QFontMetrics plain(Typography::caption());
    int width = 0;
    int height = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QFontMetrics &fm = i < m_emphasised ? strong : plain;
        width = std::max(width, fm.horizontalAdvance(m_lines[i]));
        height += fm.height() + (i > 0 ? kLineSpacing : 0);
    }
    return {width + 2 * kPadH + 2, height + 2 * kPadV};
}

void SegmentStatsTooltip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    QPainterPath card;
    // The half-pixel inset puts the 1-pixel border inside the widget instead of half outside it.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QColor fill = Palette::surfacePanel();
    fill.setAlphaF(0.96);
    p.fillPath(card, fill);
    p.setPen(QPen(Palette::separator(), 1));
    p.drawPath(card);

    const QFont strong = emphasisedFont();
    const QFont plain = Typography::caption();
    int y = kPadV;
    for (int i = 0; i < m_lines.size(); ++i) {
        const bool emphasis = i < m_emphasised;
        p.setFont(emphasis ? strong : plain);
        p.setPen(emphasis ? Palette::textPrimary() : Palette::textSecondary());
        const int h = p.fontMetrics().height();
        p.drawText(QRect(kPadH, y, width() - 2 * kPadH, h), Qt::AlignLeft | Qt::AlignVCenter, m_lines[i]);
        y += h + kLineSpacing;
    }
}

void SegmentStatsTooltip::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    Q_EMIT hoverChanged(true);
}

void SegmentStatsTooltip::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT hoverChanged(false);
}

// ---------------------------------------------------------------- line

CutSegmentsAvailableStats::CutSegmentsAvailableStats(CutPointStore *cuts, UserPresetStore *presets, QWidget *parent,
                                                     std::unique_ptr<SaveDelayTimer> timer)
    : QWidget(parent)
    , m_cuts(cuts)
    , m_presets(presets)
    , m_state(new HoverTooltipState(std::move(timer), this))
    , m_fade(new MotionAnimator(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_summary = new QLabel(this);
    m_summary->setFont(Typography::caption());
    m_bar = new SegmentUtilizationBar(this);
    m_percent = new QLabel(this);
    m_percent->setFont(Typography::numeric(Typography::caption()));
    // The labels and the bar let the mouse through, so the line receives the pointer events as one
    // area.
    for (QLabel *label : {m_summary, m_percent}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Palette::textSecondary());
        label->setPalette(pal);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_summary);
    row->addWidget(m_bar);
    row->addWidget(m_percent);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    connect(m_state, &HoverTooltipState::visibleChanged, this, &CutSegmentsAvailableStats::onVisibleChanged);
    // A fade-in also starts at 0, so the value alone does not prove that the tooltip is finished;
    // the target must be 0 as well.
    connect(m_fade, &MotionAnimator::valueChanged, this, [this](double v) {
        if (!m_tooltip)
            return;
        m_tooltip->setOpacity(v);
        if (v <= 0 && m_fade->target() <= 0) {
            m_tooltip->hide();
            m_tooltip->deleteLater();
        }
    });
    refresh();
}

CutSegmentsAvailableStats::~CutSegmentsAvailableStats()
{
    // The tooltip is a child of the window, not of this widget, so it would outlive the line. The
    // guarded pointer is null if the window has already deleted it.
    if (m_tooltip)
        delete m_tooltip.data();
}

QString CutSegmentsAvailableStats::percentText(double rate)
{
    return L10n::percent(rate, 1);
}

// The order matters: discarded wins over any export choice, and a lost preset over its type. A
// preset ID that the catalogue or the user's presets do not know, or a null store, falls through
// to the general name of the export type.
QString CutSegmentsAvailableStats::statusLabel(const SegmentStatusStatistic &row, const UserPresetStore *presets)
{
    if (row.isDiscarded)
        return L10n::text(Keys::statsDiscarded);
    if (row.isLostPreset)
        return L10n::text(L10nKeys::Segment::exportLostPreset);
    if (!row.exportType)
        return L10n::text(Keys::exportDefaultMaster);
    if (*row.exportType == ExportType::builtinPreset && row.presetID && ExportPresetCatalog::spec(*row.presetID))
        return ExportPresetCatalog::name(*row.presetID);
    if (*row.exportType == ExportType::userPreset && row.presetID && presets) {
        for (const UserExportPreset &preset : presets->presets()) {
            if (preset.id == *row.presetID)
                return preset.name;
        }
    }
    return LocalizedDomain::exportType(*row.exportType);
}

void CutSegmentsAvailableStats::refresh()
{
    const double rate = m_cuts->utilizationRate();
    const QString kept = TimeUtils::formatDurationColon(m_cuts->totalAvailableDuration());
    m_summary->setText(L10n::text(Keys::statsRemainingShort, {kept}));
    m_percent->setText(percentText(rate));
    m_bar->setRate(rate);
    setAccessibleName(L10n::text(Keys::statsAvailable, {kept, percentText(rate)}));
    if (m_state->isVisible())
        rebuildTooltip();
}

// The summary comes first, then either the single "empty" line or a title with the total and one
// line per group. Two groups of 3 and 2 segments give a title with 5 and four lines in all.
QStringList CutSegmentsAvailableStats::tooltipLines() const
{
    const QString kept = TimeUtils::formatDurationColon(m_cuts->totalAvailableDuration());
    QStringList lines{L10n::text(Keys::statsAvailable, {kept, percentText(m_cuts->utilizationRate())})};
    const QList<SegmentStatusStatistic> statistics = m_cuts->segmentStatusStatistics();
    if (statistics.isEmpty()) {
        lines << L10n::text(Keys::statsEmpty);
        return lines;
    }
    qint64 total = 0;
    for (const SegmentStatusStatistic &row : statistics)
        total += row.count;
    lines << L10n::text(Keys::statsTitle, {total});
    for (const SegmentStatusStatistic &row : statistics)
        lines << L10n::text(Keys::statsRow,
                            {statusLabel(row, m_presets), row.count, TimeUtils::formatDuration(row.duration)});
    return lines;
}

void CutSegmentsAvailableStats::rebuildTooltip()
{
    if (!m_tooltip)
        return;
    ++m_tooltipBuilds;
    const QStringList lines = tooltipLines();
    // The summary and, with statistics, the title are emphasised.
    const bool empty = m_cuts->segmentStatusStatistics().isEmpty();
    // Without statistics the second line is the "empty" notice, which stays secondary.
    m_tooltip->setLines(lines, empty ? 1 : 2);
    placeTooltip();
}

// Works in the parent window's coordinates and reads the size hint, so the lines must be set
// first. With the line's centre at x = 110 and a tooltip 260 wide, x would be -20 and becomes 0.
// In a window narrower than the tooltip the upper bound is held at 0, since std::clamp needs its
// bounds in order.
void CutSegmentsAvailableStats::placeTooltip()
{
    if (!m_tooltip)
        return;
    QWidget *host = m_tooltip->parentWidget();
    const QPoint topCentre = mapTo(host, QPoint(width() / 2, 0));
    const QSize size = m_tooltip->sizeHint();
    int x = topCentre.x() - size.width() / 2;
    // Kept inside the window rather than cut off at its edge.
    x = std::clamp(x, 0, std::max(0, host->width() - size.width()));
    // The top edge lies 4 pixels above the line, so the tooltip covers the line and takes its
    // pointer events; leaveEvent() and eventFilter() make up for that.
    m_tooltip->setGeometry(x, topCentre.y() - 4, size.width(), size.height());
    m_tooltip->raise();
}

void CutSegmentsAvailableStats::onVisibleChanged(bool visible)
{
    if (visible) {
        // A tooltip that is still fading out is taken up again rather than doubled.
        if (!m_tooltip) {
            m_tooltip = new SegmentStatsTooltip(window());
            // Starts from the fade's present value, so the card does not flash at full opacity.
            m_tooltip->setOpacity(m_fade->value());
            connect(m_tooltip, &SegmentStatsTooltip::hoverChanged, m_state, &HoverTooltipState::setTooltipHovered);
            m_tooltip->installEventFilter(this);
        }
        // Text and position are set before show(), so the first frame is complete.
        rebuildTooltip();
        m_tooltip->show();
        m_fade->animateTo(1, Motion::overlayIn());
    } else if (m_tooltip) {
        if (m_fade->value() <= 0) {
            // Never faded in: nothing to fade out.
            m_fade->jumpTo(0);
            m_tooltip->hide();
            m_tooltip->deleteLater();
        } else {
            // The valueChanged handler hides and deletes the tooltip when this fade reaches 0.
            m_fade->animateTo(0, Motion::overlayIn());
        }
    }
}

void CutSegmentsAvailableStats::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!m_state->isAnchorHovered())
        m_state->setAnchorHovered(true);
}

void CutSegmentsAvailableStats::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The tooltip lies over the line: the pointer under it is still on the line.
    if (m_tooltip && m_tooltip->isVisible() && rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    if (m_state->isAnchorHovered())
        m_state->setAnchorHovered(false);
}

// While the tooltip covers the line, this stands in for the line's own enter and leave events: a
// move counts as over the line when its global position falls inside it, and leaving the tooltip
// counts as off it. If the pointer goes straight back to the line, enterEvent() sets the state
// again. The event is passed on, so the tooltip still reports its own hover.
bool CutSegmentsAvailableStats::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tooltip && (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave)) {
        const bool overLine = event->type() == QEvent::MouseMove
            && rect().contains(mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()));
        if (overLine != m_state->isAnchorHovered())
            m_state->setAnchorHovered(overLine);
    }
    return QWidget::eventFilter(watched, event);
}

// The tooltip belongs to the window and would stay on screen without its line, so it is hidden at
// once, without a fade.
void CutSegmentsAvailableStats::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_state->cancel();
    if (m_tooltip)
        m_tooltip->hide();
}
