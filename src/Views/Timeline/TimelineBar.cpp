/*
 * Shows a zoomable video timeline and turns pointer, wheel and pinch input into seeking, cut-point
 * selection and viewport moves. m_viewport holds the target zoom and offset; its changes are
 * handed to viewportChanged(), which refreshes the hover state and lets moveDisplay() bring the
 * drawn values to the target, at once or eased. Hit testing and seeking use the target, while
 * frame() and the edit marker use the displayed values. Presses go through m_arbiter, which tells
 * selecting a cut point from scrubbing; while scrubbing near an edge, a ticker slides the window
 * and seeks again.
 */
#include "Views/Timeline/TimelineBar.h"

#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "Models/Video/TimelineCutPointLayout.h"
#include "Models/Video/TimelineGeometry.h"
#include "Models/Video/TimelineViewport.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Timeline/StripWheelInput.h"
#include "Views/Timeline/TimelineHoverPreview.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <QCoroTask>

#include <cmath>

namespace {
constexpr double kMaxZoom = TimelineGeometry::maxZoom;
constexpr double kBarHeight = TimelineBarPainter::barHeight;
constexpr double kWheelZoomFactor = 1.1;
constexpr int kEdgePanIntervalMs = 16;
constexpr double kPulseLow = 0.4;
constexpr double kPulseHigh = 1.0;

QImage toImage(const ThumbnailImage &t)
{
    // A buffer shorter than its stated size would be read past its end: 160 × 90 needs 43200
    // bytes. The product is widened to qsizetype before multiplying so that it does not overflow
    // int.
    if (t.isNull() || t.rgb.size() < qsizetype(t.width) * t.height * 3)
        return {};
    // This QImage constructor only wraps the caller's bytes, so copy() gives the result pixels of
    // its own. The stride is passed because rows of width × 3 bytes need not end on the 32-bit
    // boundary QImage otherwise expects.
    return QImage(reinterpret_cast<const uchar *>(t.rgb.constData()), t.width, t.height, t.width * 3,
                  QImage::Format_RGB888)
        .copy();
}

} // namespace

TimelineBar::TimelineBar(VideoStore *videoStore, CutPointStore *cutPointStore, QWidget *parent)
    : QWidget(parent)
    , m_video(videoStore)
    , m_cuts(cutPointStore)
    , m_viewport({kMaxZoom, kWheelZoomFactor, EdgePanProfile::timeline()})
    , m_edgePan(kEdgePanIntervalMs)
    , m_painter(cutPointStore)
{
    // Without tracking, Qt sends move events only while a button is held, and a plain hover would
    // never reach handleHover().
    setMouseTracking(true);
    setFixedHeight(int(kBarHeight));
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    connect(&m_edgePan, &EdgePanTicker::ticked, this, &TimelineBar::edgePanTick);

    // The animation carries just the eased progress from 0 to 1. stepDisplay() maps it onto zoom
    // and offset, which lets the target change while it runs.
    m_viewportAnimation = new QVariantAnimation(this);
    m_viewportAnimation->setStartValue(0.0);
    m_viewportAnimation->setEndValue(1.0);
    connect(m_viewportAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { stepDisplay(v.toDouble()); });
    connect(m_viewportAnimation, &QVariantAnimation::finished, this, [this] { stepDisplay(1.0); });

    // The pulse runs straight from the token, also under reduce motion: it
    // fades in place and moves nothing.
    m_pulse = new QSequentialAnimationGroup(this);
    // One half rises from 0.4 to 1.0 and the other falls back to 0.4, so the endless loop has no
    // jump where it starts over.
    for (const auto &[from, to] : {std::pair{kPulseLow, kPulseHigh}, std::pair{kPulseHigh, kPulseLow}}) {
        auto *half = new QVariantAnimation(m_pulse);
        half->setStartValue(from);
        half->setEndValue(to);
        half->setDuration(Motion::pulse().durationMs());
        half->setEasingCurve(Motion::pulse().curve);
        connect(half, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            // The strip repainted below is 7 columns wide: a marker at 120.6 gives the columns 117
            // to 123.
            m_pulseOpacity = v.toDouble();
            // Only the marker's own strip fades.
            if (const auto x = editMarkerX())
                update(QRect(int(std::floor(*x)) - 3, 0, 7, height()));
            else
                update();
        });
        m_pulse->addAnimation(half);
    }
    m_pulse->setLoopCount(-1);

    // The card belongs to the window rather than to the bar, because a child is clipped to its
    // parent and the card stands above the bar. updatePreviewGeometry() moves it along if the bar
    // later sits in another window.
    auto *preview = new TimelineHoverPreview(window() ? window() : this);
    preview->hide();
    m_preview = preview;

    if (m_video) {
        // The current request number counts as already handled, so a zoom asked for before this
        // bar existed is not carried out by it.
        m_lastZoomRequest = m_video->globalZoomRequestID();
        connect(m_video, &VideoStore::currentTimeChanged, this, [this] {
            applyFollowIfNeeded();
            updatePlayhead();
        });
        connect(m_video, &VideoStore::isPlayingChanged, this, [this] {
            if (m_viewport.notePlaybackStateChanged(m_video->isPlaying(), MonotonicClock::now()))
                applyFollowIfNeeded();
        });
        connect(m_video, &VideoStore::seekSequenceChanged, this, [this] {
            if (m_viewport.noteExplicitSeek(MonotonicClock::now()))
                applyFollowIfNeeded();
        });
        connect(m_video, &VideoStore::videoPathChanged, this, &TimelineBar::onNewVideo);
        connect(m_video, &VideoStore::globalZoomRequested, this, &TimelineBar::onGlobalZoomRequest);
        connect(m_video, &VideoStore::isLoadingChanged, this, [this] {
            m_viewport.noteLoadingChanged(m_video->isLoading());
            applyInitialZoomIfNeeded();
        });
        connect(m_video, &VideoStore::durationChanged, this, [this] {
            applyInitialZoomIfNeeded();
            updateEditMarkerPulse();
            update();
        });
    }
    if (m_cuts) {
        connect(m_cuts, &CutPointStore::cutPointsChanged, this, [this] {
            invalidateLayers();
            refreshHoveredCutPoint();
            updateEditMarkerPulse();
            update();
        });
        connect(m_cuts, &CutPointStore::segmentsChanged, this, [this] {
            invalidateLayers();
            update();
        });
        // Both signals share one handler. Unlike the two handlers above, it leaves the painter's
        // cached layers in place.
        for (auto sig : {&CutPointStore::selectedCutPointIndexChanged, &CutPointStore::isCutPointEditModeChanged})
            connect(m_cuts, sig, this, [this] {
                updateEditMarkerPulse();
                update();
            });
    }
}

double TimelineBar::visibleStart() const
{
    // Takes the target offset, not the displayed one, so a click during an animation is read
    // against the window's final position.
    return m_video ? TimelineViewport::visibleStart(m_video->duration(), viewOffset()) : 0;
}

double TimelineBar::visibleDuration() const
{
    return m_video ? TimelineViewport::visibleDuration(m_video->duration(), zoomLevel()) : 0;
}

QList<TimelineCutPointTick> TimelineBar::currentTicks() const
{
    if (!m_cuts)
        return {};
    return TimelineCutPointLayout::ticks(m_cuts->cutPoints(), visibleStart(), visibleDuration(), width());
}

// --- viewport and its display ---

void TimelineBar::setViewport(double zoom, double offset, const MotionAnimation *animation)
{
    viewportChanged(m_viewport.set(zoom, offset), animation);
}

void TimelineBar::viewportChanged(const StripViewport::Change &change, const MotionAnimation *animation)
{
    if (!change)
        return;
    if (change.zoom) {
        if (m_video)
            m_video->reportTimelineZoomed(m_viewport.isZoomed());
        // An unzoomed view shows the whole video and has nothing to slide, so edge panning ends
        // with the zoom.
        if (!m_viewport.isZoomed())
            stopEdgeAutoPan();
    }
    // Even with the pointer at rest, the same x now lies over another time and perhaps another cut
    // point.
    refreshHoveredCutPoint();
    refreshHoverPreview();
    moveDisplay(animation);
}

bool TimelineBar::isViewportAnimating() const
{
    return m_viewportAnimation->state() == QAbstractAnimation::Running;
}

void TimelineBar::moveDisplay(const MotionAnimation *animation)
{
    const auto resolved = animation ? MotionSupport::resolve(*animation) : std::nullopt;
    const bool moves = m_displayZoom != zoomLevel() || m_displayOffset != viewOffset();
    // A new animation starts from what is on screen now, so one begun halfway through another
    // continues without a jump. With no resolved animation, a zero duration or a display already
    // at its target, the code below takes over.
    if (resolved && resolved->durationMs() > 0 && moves) {
        m_viewportAnimation->stop();
        m_animationFromZoom = m_displayZoom;
        m_animationFromOffset = m_displayOffset;
        m_viewportAnimation->setDuration(resolved->durationMs());
        m_viewportAnimation->setEasingCurve(resolved->curve);
        m_viewportAnimation->start();
        return;
    }
    if (isViewportAnimating()) {
        // A change without animation during one (a follow step, a wheel
        // notch): the running easing now heads for the new values.
        stepDisplay(m_viewportAnimation->currentValue().toDouble());
        return;
    }
    stepDisplay(1.0);
}

void TimelineBar::stepDisplay(double eased)
{
    // The target is read afresh on each step. Going from zoom 1 to 5, a progress of 0.25 shows 2;
    // if the target becomes 9 at that moment, the same progress shows 3.
    const double z = m_animationFromZoom + (zoomLevel() - m_animationFromZoom) * eased;
    const double o = m_animationFromOffset + (viewOffset() - m_animationFromOffset) * eased;
    const bool done = eased >= 1.0;
    // At the end the target itself is assigned, free of rounding, because moveDisplay() compares
    // displayed and target values exactly.
    m_displayZoom = done ? zoomLevel() : z;
    m_displayOffset = done ? viewOffset() : o;
    if (done) {
        m_animationFromZoom = m_displayZoom;
        m_animationFromOffset = m_displayOffset;
    }
    updateEditMarkerPulse();
    update();
}

// --- zoom commands and following ---

void TimelineBar::applyInitialZoomIfNeeded()
{
    if (!m_video)
        return;
    // Loading state, duration and width can settle in different orders, so several handlers come
    // here and pass on the current three values. An empty answer is dropped by viewportChanged().
    viewportChanged(m_viewport.applyInitialZoom(m_video->isLoading(), m_video->duration(), width(),
                                                &TimelineGeometry::initialZoom),
                    nullptr);
}

void TimelineBar::zoomByStep(double factor)
{
    if (!m_video)
        return;
    const auto z = TimelineGeometry::steppedZoom(zoomLevel(), factor, m_video->duration());
    if (!z)
        return;
    const double ratio = std::clamp(m_video->currentTime() / m_video->duration(), 0.0, 1.0);
    // The playhead is the point to centre on. At zoom 1 the whole video fits, which leaves 0 as
    // the offset.
    setViewport(*z, *z > 1 ? TimelineViewport::centered(viewOffset(), *z, ratio) : 0, &Motion::toggleIn());
    m_viewport.governor().noteExplicitViewportCommand(MonotonicClock::now());
}

void TimelineBar::zoomToMax(std::optional<double> anchorRatio)
{
    // Without an anchor the view centres on the playhead, or keeps its offset when no duration is
    // known. With one, it zooms around that share of the bar's width.
    if (!anchorRatio) {
        double offset = viewOffset();
        if (m_video && m_video->duration() > 0)
            offset = TimelineViewport::centered(
                viewOffset(), kMaxZoom, std::clamp(m_video->currentTime() / m_video->duration(), 0.0, 1.0));
        setViewport(kMaxZoom, offset, &Motion::toggleIn());
    } else {
        double z = zoomLevel(), o = viewOffset();
        // zoomed() takes a factor rather than a level: from zoom 4 it gets a quarter of kMaxZoom,
        // which multiplies up to the maximum. It works on the local copies, which are applied only
        // if it reports success.
        if (TimelineViewport::zoomed(z, o, kMaxZoom / std::max(1.0, zoomLevel()), *anchorRatio, kMaxZoom))
            setViewport(z, o, &Motion::toggleIn());
    }
    m_viewport.governor().noteExplicitViewportCommand(MonotonicClock::now());
}

void TimelineBar::resetZoom()
{
    setViewport(1, 0, &Motion::toggleOut());
    m_viewport.governor().noteExplicitViewportCommand(MonotonicClock::now());
}

void TimelineBar::applyZoom(double factor, double pointerX)
{
    // Written as a negated comparison so that a NaN duration is rejected too; duration <= 0 would
    // let it through to the arithmetic.
    if (width() <= 0 || !m_video || !(m_video->duration() > 0))
        return;
    viewportChanged(m_viewport.zoomAround(factor, pointerX / width(), MonotonicClock::now()), nullptr);
}

void TimelineBar::applyPan(double delta, bool precise)
{
    // Takes the same route as a real wheel event, with the zoom fields left at their defaults.
    StripViewport::WheelInput in;
    in.panDelta = delta;
    in.precise = precise;
    in.width = width();
    viewportChanged(m_viewport.wheel(in, MonotonicClock::now()), nullptr);
}

void TimelineBar::applyFollowIfNeeded()
{
    if (!m_video || !(m_video->duration() > 0))
        return;
    const double progress = std::clamp(m_video->currentTime() / m_video->duration(), 0.0, 1.0);
    const auto move = m_viewport.follow(progress, MonotonicClock::now());
    // Re-centring after a seek glides; keeping the playhead at 85 % slides with it.
    viewportChanged(move.change, move.recenter ? &Motion::highlight() : nullptr);
}

void TimelineBar::onNewVideo()
{
    // The press is dropped first, so a drag or edge pan begun on the old video cannot go on
    // seeking in the new one.
    resetPressInteraction();
    // Must stop before the viewport starts over: moveDisplay() would otherwise steer the running
    // animation to the new values instead of jumping there.
    m_viewportAnimation->stop();
    viewportChanged(m_viewport.startNewVideo(), nullptr);
    // viewportChanged() returns early on an empty change, so the display is settled here as well
    // in case the stopped animation left it halfway.
    stepDisplay(1.0);
    clearHover();
    m_dragX = 0;
    m_viewport.governor().reset(m_video && m_video->isPlaying(), MonotonicClock::now());
    applyInitialZoomIfNeeded();
}

void TimelineBar::onGlobalZoomRequest()
{
    // The number, not the signal, marks a request as new, so a second signal for the same request
    // does not zoom twice.
    if (!m_video || m_video->globalZoomRequestID() == m_lastZoomRequest)
        return;
    m_lastZoomRequest = m_video->globalZoomRequestID();
    switch (m_video->globalZoomAction()) {
    case VideoStore::GlobalZoomAction::maximize: zoomToMax(std::nullopt); break;
    case VideoStore::GlobalZoomAction::reset: resetZoom(); break;
    case VideoStore::GlobalZoomAction::stepIn: zoomByStep(TimelineGeometry::stepInFactor); break;
    case VideoStore::GlobalZoomAction::stepOut: zoomByStep(TimelineGeometry::stepOutFactor); break;
    }
}

// --- edit marker ---

std::optional<double> TimelineBar::editMarkerX() const
{
    if (!m_cuts || !m_video || !m_cuts->isCutPointEditMode())
        return std::nullopt;
    const auto &points = m_cuts->cutPoints();
    const int s = m_cuts->selectedCutPointIndex();
    if (s < 0 || s >= points.size())
        return std::nullopt;
    const double W = width();
    // The displayed values keep the marker in place on the drawn bar during an animation. With a
    // window starting at 10 and 20 long, a cut point at 15 lands at (15 - 10) / 20, a quarter of
    // the width.
    const double vs = TimelineViewport::visibleStart(m_video->duration(), m_displayOffset);
    const double vd = TimelineViewport::visibleDuration(m_video->duration(), m_displayZoom);
    const double p = points[s];
    if (!(W > 0) || !(vd > 0) || !std::isfinite(p) || p < vs || p > vs + vd)
        return std::nullopt;
    return (p - vs) / vd * W;
}

bool TimelineBar::isEditMarkerPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

void TimelineBar::updateEditMarkerPulse()
{
    // The pulse runs only while a cut point is being moved and its marker is on screen.
    const bool shown = isVisible() && editMarkerX().has_value();
    // This runs on every step of a viewport animation; returning when the state already fits keeps
    // a running pulse from starting over each time.
    if (shown == isEditMarkerPulsing())
        return;
    m_pulseOpacity = kPulseLow;
    if (shown)
        m_pulse->start();
    else
        m_pulse->stop();
}

// --- hover ---

void TimelineBar::setHovered(int index)
{
    if (m_hovered != index) {
        m_hovered = index;
        update();
    }
}

void TimelineBar::updateHoveredCutPoint(double x)
{
    setHovered(TimelineCutPointLayout::nearestIndex(currentTicks(), x, TimelineCutPointLayout::hitHalfWidth)
                   .value_or(-1));
}

void TimelineBar::refreshHoveredCutPoint()
{
    // During a press or drag the highlight is left alone, so a view that moves under the pointer
    // does not swap the cut point that was pressed.
    if (!m_dragging && m_arbiter.isIdle() && m_hoverLocation && width() > 0)
        updateHoveredCutPoint(m_hoverLocation->x());
}

void TimelineBar::refreshHoverPreview()
{
    if (!m_hoverLocation || m_dragging || !m_video)
        return;
    if (auto t = TimelineGeometry::hoverTime(m_hoverLocation->x(), width(), visibleStart(), visibleDuration(),
                                             m_video->duration()))
        startHoverThumbnail(*t);
    updatePreviewGeometry();
}

void TimelineBar::handleHover(QPointF pos)
{
    // Recorded even while dragging, when no hover is shown, so that later refreshes work from the
    // latest position.
    m_hoverLocation = pos;
    if (m_dragging)
        return;
    if (m_arbiter.isIdle())
        updateHoveredCutPoint(pos.x());
    if (!m_video)
        return;
    if (auto t = TimelineGeometry::hoverTime(pos.x(), width(), visibleStart(), visibleDuration(),
                                             m_video->duration())) {
        startHoverThumbnail(*t);
        updatePreviewGeometry();
    }
}

void TimelineBar::clearHover()
{
    m_hoverLocation.reset();
    m_hoverImage = QImage();
    // A thumbnail still on its way now carries an outdated number and is thrown away when it
    // arrives.
    ++m_hoverGeneration;
    setHovered(-1);
    m_preview->hide();
}

void TimelineBar::startHoverThumbnail(double t)
{
    const quint64 generation = ++m_hoverGeneration;
    const double second = std::trunc(t);
    QPointer<TimelineBar> self(this);
    // The state is passed as parameters because a coroutine copies those into its own frame.
    // Captures would live in this local lambda, which is gone once the function returns while the
    // request may still be pending.
    auto task = [](QPointer<TimelineBar> self, quint64 generation, double t, double second) -> QCoro::Task<void> {
        auto request = self->m_video->requestThumbnail(t);
        const std::optional<ThumbnailImage> image = co_await std::move(request);
        // The bar may have been destroyed during the wait, so the guarded pointer is tested before
        // any member is read. The rest drops an answer that a newer request or a cleared hover has
        // overtaken.
        if (!self || self->m_hoverGeneration != generation || !image || !self->m_hoverLocation || !self->m_video)
            co_return;
        const auto now = TimelineGeometry::hoverTime(self->m_hoverLocation->x(), self->width(), self->visibleStart(),
                                                     self->visibleDuration(), self->m_video->duration());
        // The view may have moved during the wait, so the image must still match the time under
        // the pointer to the whole second: one asked for at 12.3 passes at 12.9 and is dropped at
        // 13.0.
        if (!now || std::trunc(*now) != second)
            co_return;
        self->m_hoverImage = toImage(*image);
        self->updatePreviewGeometry();
    };
    QCoro::connect(task(self, generation, t, second), this, [] {});
}

void TimelineBar::updatePreviewGeometry()
{
    auto *preview = static_cast<TimelineHoverPreview *>(m_preview);
    if (!m_hoverLocation || m_dragging || !m_video) {
        preview->hide();
        return;
    }
    const auto t = TimelineGeometry::hoverTime(m_hoverLocation->x(), width(), visibleStart(), visibleDuration(),
                                               m_video->duration());
    if (!t) {
        preview->hide();
        return;
    }
    double aspect = 16.0 / 9;
    if (const auto &info = m_video->videoInfoRef())
        aspect = TimelineGeometry::displayAspectRatio(info->width, info->height, info->rotation, m_video->rotation());
    preview->setContent(m_hoverImage, *t, aspect);
    // Qt hides a widget when its parent changes, so this has to come before show().
    if (preview->parentWidget() != window())
        preview->setParent(window());
    // The card follows the pointer but stays over the bar; its top stands
    // 178 points above the bar's top.
    const double cardWidth = preview->contentWidth();
    const double center = TimelineGeometry::previewCardCenterX(m_hoverLocation->x(), width(), cardWidth);
    // The card's parent is the window, hence the mapping. A centre of 300 and a card 160 wide put
    // its left edge at x 220 of the bar, and the negative y lifts it above the bar.
    const QPoint topLeft = mapTo(window(), QPoint(int(std::lround(center - cardWidth / 2.0)),
                                                  -int(TimelineGeometry::previewTopOffset)));
    preview->move(topLeft);
    preview->show();
    preview->raise();
}

// --- press, drag, edge pan ---

void TimelineBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (width() <= 0 || !(visibleDuration() > 0))
        return;
    const double x = event->position().x();
    // Kept for the whole press, so the arbiter is given the distance from where it began and not
    // the size of the last move.
    m_pressStartX = x;
    const auto candidate = TimelineCutPointLayout::nearestIndex(currentTicks(), x, TimelineCutPointLayout::hitHalfWidth);
    if (candidate)
        setHovered(*candidate);
    // A press on a cut point may still turn out to be a click, so seeking starts right away only
    // when the arbiter answers with a scrub.
    if (m_arbiter.press(candidate).kind == TimelinePressArbiter::Action::Kind::scrub)
        handleDrag(x);
}

void TimelineBar::mouseMoveEvent(QMouseEvent *event)
{
    const double x = event->position().x();
    // A held button alone is not enough: while the arbiter is idle no press is being tracked, and
    // the move counts as hovering.
    if (event->buttons() & Qt::LeftButton && !m_arbiter.isIdle()) {
        if (width() > 0 && visibleDuration() > 0
            && m_arbiter.move(x - m_pressStartX).kind == TimelinePressArbiter::Action::Kind::scrub)
            handleDrag(x);
    }
    // Comes after the drag handling, so a move that starts a scrub finds m_dragging set and brings
    // up no hover card.
    handleHover(event->position());
}

void TimelineBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const auto action = m_arbiter.release();
    if (action.kind == TimelinePressArbiter::Action::Kind::finishScrub) {
        finishDrag();
    } else if (action.kind == TimelinePressArbiter::Action::Kind::selectCandidate && m_cuts) {
        // The cut points may have changed between press and release, so the remembered index is
        // checked against the current list.
        const auto &points = m_cuts->cutPoints();
        if (action.index >= 0 && action.index < points.size())
            m_cuts->goToCutPoint(points[action.index], true);
    }
}

void TimelineBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Each click of a double click is also a press: seek first, then toggle the zoom.
    mousePressEvent(event);
    if (event->button() != Qt::LeftButton || width() <= 0)
        return;
    // The level tested is the target, so a double click during a zoom animation reverses the zoom
    // under way.
    if (zoomLevel() > 1)
        resetZoom();
    else
        zoomToMax(std::clamp(event->position().x() / width(), 0.0, 1.0));
}

void TimelineBar::handleDrag(double x)
{
    if (width() <= 0 || !(visibleDuration() > 0))
        return;
    // Runs once per drag, on the step that begins it; later steps only move the position.
    if (!m_dragging) {
        m_viewport.governor().noteDragBegan();
        setHovered(-1);
        m_preview->hide();
    }
    m_dragging = true;
    // Dragging past an end keeps seeking at that end: on a bar 800 wide, -20 counts as 0 and 830
    // as 800.
    m_dragX = std::clamp(x, 0.0, double(width()));
    applyDragSeek(m_dragX);
    updateEdgeAutoPan();
}

void TimelineBar::applyDragSeek(double x)
{
    if (!m_video)
        return;
    std::optional<double> frameRate;
    if (const auto &info = m_video->videoInfoRef())
        frameRate = info->frameRate;
    const auto t = TimelineGeometry::dragSeekTime(x, width(), visibleStart(), visibleDuration(), m_video->duration(),
                                                  frameRate);
    if (!t)
        return;
    m_dragPreviewTime = *t;
    m_video->scrub(*t);
    update();
}

void TimelineBar::finishDrag()
{
    m_dragging = false;
    m_dragPreviewTime.reset();
    stopEdgeAutoPan();
    m_viewport.governor().noteDragEnded(MonotonicClock::now());
    if (m_video)
        m_video->endScrubbing();
    // The highlight was cleared when the drag began, so it is looked up again where the drag
    // ended.
    if (width() > 0)
        updateHoveredCutPoint(m_dragX);
    update();
}

void TimelineBar::updateEdgeAutoPan()
{
    if (!m_dragging || !m_viewport.reachesEdge(m_dragX, width())) {
        stopEdgeAutoPan();
        return;
    }
    m_edgePan.start(); // a running loop serves
}

void TimelineBar::stopEdgeAutoPan()
{
    m_edgePan.stop();
}

void TimelineBar::edgePanTick(double deltaTime)
{
    if (!m_dragging || !m_viewport.reachesEdge(m_dragX, width()))
        return stopEdgeAutoPan();
    const auto change = m_viewport.edgePanStep(m_dragX, width(), deltaTime);
    // An empty change skips the seek but leaves the ticker running until the pointer leaves the
    // edge or the drag ends.
    if (!change)
        return;
    viewportChanged(change, nullptr);
    // The playhead keeps following the resting pointer while the window slides.
    applyDragSeek(m_dragX);
}

void TimelineBar::resetPressInteraction()
{
    m_arbiter.cancel();
    m_dragging = false;
    m_dragPreviewTime.reset();
    setHovered(-1);
    stopEdgeAutoPan();
}

// --- wheel and pinch ---

void TimelineBar::wheelEvent(QWheelEvent *event)
{
    // Without a video or a width the scroll belongs to whatever lies behind.
    if (width() <= 0 || !m_video || !(m_video->duration() > 0)) {
        event->ignore();
        return;
    }
    event->accept(); // also unzoomed: never scrolls what lies behind the bar
    viewportChanged(m_viewport.wheel(StripWheelInput::read(*event, width()), MonotonicClock::now()), nullptr);
}

bool TimelineBar::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture && width() > 0 && m_video && m_video->duration() > 0) {
        auto *g = static_cast<QNativeGestureEvent *>(event);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            // Qt reports a pinch as an increment around 0, so 0.1 becomes the factor 1.1. The
            // floor of 0.5 keeps a value of -1 or less from giving a zero or negative factor.
            applyZoom(std::max(0.5, g->value() + 1), g->position().x());
            return true;
        }
    }
    return QWidget::event(event);
}

void TimelineBar::leaveEvent(QEvent *event)
{
    clearHover();
    QWidget::leaveEvent(event);
}

void TimelineBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A usable width may arrive only with this event, after the duration is known, so the initial
    // zoom is tried again.
    applyInitialZoomIfNeeded();
    updateEditMarkerPulse();
}

void TimelineBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // On appearing the governor learns the play state (no follow yet).
    if (m_video)
        m_viewport.governor().notePlaybackStateChanged(m_video->isPlaying(), MonotonicClock::now());
    // The pulse depends on the bar being visible, so its state is worked out again now.
    updateEditMarkerPulse();
}

void TimelineBar::hideEvent(QHideEvent *event)
{
    resetPressInteraction();
    m_preview->hide();
    QWidget::hideEvent(event);
    // An endless animation would otherwise go on ticking for a hidden bar. showEvent() starts it
    // again if the marker is in view.
    m_pulse->stop();
    m_pulseOpacity = kPulseLow;
}

// --- drawing ---

TimelineBarPainter::Frame TimelineBar::frame(double W) const
{
    TimelineBarPainter::Frame f;
    f.width = W;
    f.duration = m_video ? m_video->duration() : 0;
    f.zoom = m_displayZoom;
    f.offset = m_displayOffset;
    f.visibleStart = m_video ? TimelineViewport::visibleStart(f.duration, m_displayOffset) : 0;
    f.visibleDuration = m_video ? TimelineViewport::visibleDuration(f.duration, m_displayZoom) : 0;
    f.progress = m_video ? TimelineGeometry::playheadProgress(m_video->currentTime(), f.visibleStart, f.visibleDuration)
                         : 0;
    f.selected = m_cuts ? m_cuts->selectedCutPointIndex() : -1;
    f.hovered = m_dragging ? -1 : m_hovered;
    f.editing = m_cuts && m_cuts->isCutPointEditMode();
    f.editMarkerOpacity = m_pulseOpacity;
    if (m_dragging)
        f.dragPreviewTime = m_dragPreviewTime;
    return f;
}

void TimelineBar::paintBar(QPainter &p, double W) const
{
    m_painter.paintWhole(p, frame(W));
}

void TimelineBar::paintCached(QPainter &p, const QRect &region) const
{
    const QRect dirty = region.intersected(rect());
    if (dirty.isEmpty())
        return;
    // The frame spans the full width even when a narrow strip is dirty, because positions on the
    // bar are shares of that width.
    const TimelineBarPainter::Frame f = frame(width());
    m_painter.paintCached(p, f, dirty, p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF());
    // Remembered so that updatePlayhead() knows where the old line stands and can have it erased.
    m_paintedPlayheadX = f.playheadX();
}

void TimelineBar::invalidateLayers()
{
    m_painter.invalidate();
}

void TimelineBar::updatePlayhead()
{
    const std::optional<double> x = frame(width()).playheadX();
    // A strip needs both the new and the painted position; if either is missing, the whole bar is
    // repainted.
    if (!x || !m_paintedPlayheadX) {
        m_lastPlayheadUpdate = rect();
        update();
        return;
    }
    if (*x == *m_paintedPlayheadX)
        return; // the same pixel column: nothing to repaint
    // The strip is worked out from both positions, so the old line is wiped in the same pass that
    // draws the new one.
    m_lastPlayheadUpdate = TimelineBarPainter::playheadStrip(*x, *m_paintedPlayheadX, height()).intersected(rect());
    update(m_lastPlayheadUpdate);
}

void TimelineBar::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCached(p, event->rect());
}
