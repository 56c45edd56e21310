#include "Views/Timeline/TimelineBar.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/ScrollAxis.h"
#include "Models/EdgePanProfile.h"
#include "Models/TimelineCutPointLayout.h"
#include "Models/TimelineGeometry.h"
#include "Models/TimelineViewport.h"
#include "Stores/CutPointStore.h"
#include "Stores/VideoStore.h"
#include "Views/Timeline/TimelineHoverPreview.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <QCoroTask>

#include <cmath>

namespace {
constexpr double kMaxZoom = TimelineGeometry::maxZoom;
constexpr double kBarHeight = 20;

QImage toImage(const ThumbnailImage &t)
{
    if (t.isNull() || t.rgb.size() < qsizetype(t.width) * t.height * 3)
        return {};
    return QImage(reinterpret_cast<const uchar *>(t.rgb.constData()), t.width, t.height, t.width * 3,
                  QImage::Format_RGB888)
        .copy();
}
} // namespace

TimelineBar::TimelineBar(VideoStore *videoStore, CutPointStore *cutPointStore, QWidget *parent)
    : QWidget(parent)
    , m_video(videoStore)
    , m_cuts(cutPointStore)
{
    setMouseTracking(true);
    setFixedHeight(int(kBarHeight));
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    m_edgePanTimer.setInterval(16);
    m_edgePanTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_edgePanTimer, &QTimer::timeout, this, &TimelineBar::edgePanTick);

    auto *preview = new TimelineHoverPreview(window() ? window() : this);
    preview->hide();
    m_preview = preview;

    if (m_video) {
        m_governor.notePlaybackStateChanged(m_video->isPlaying(), MonotonicClock::now());
        m_lastZoomRequest = m_video->globalZoomRequestID();
        connect(m_video, &VideoStore::currentTimeChanged, this, [this] {
            applyFollowIfNeeded();
            update();
        });
        connect(m_video, &VideoStore::isPlayingChanged, this, [this] {
            m_governor.notePlaybackStateChanged(m_video->isPlaying(), MonotonicClock::now());
            if (m_video->isPlaying())
                applyFollowIfNeeded();
        });
        connect(m_video, &VideoStore::seekSequenceChanged, this, [this] {
            m_governor.noteExplicitSeek(MonotonicClock::now());
            applyFollowIfNeeded();
        });
        connect(m_video, &VideoStore::videoPathChanged, this, &TimelineBar::onNewVideo);
        connect(m_video, &VideoStore::globalZoomRequested, this, &TimelineBar::onGlobalZoomRequest);
        connect(m_video, &VideoStore::isLoadingChanged, this, &TimelineBar::applyInitialZoomIfNeeded);
        connect(m_video, &VideoStore::durationChanged, this, [this] {
            applyInitialZoomIfNeeded();
            update();
        });
    }
    if (m_cuts) {
        connect(m_cuts, &CutPointStore::cutPointsChanged, this, [this] {
            refreshHoveredCutPoint();
            update();
        });
        for (auto sig : {&CutPointStore::segmentsChanged, &CutPointStore::selectedCutPointIndexChanged,
                         &CutPointStore::isCutPointEditModeChanged})
            connect(m_cuts, sig, this, qOverload<>(&QWidget::update));
    }
}

double TimelineBar::visibleStart() const
{
    return m_video ? TimelineViewport::visibleStart(m_video->duration(), m_offset) : 0;
}

double TimelineBar::visibleDuration() const
{
    return m_video ? TimelineViewport::visibleDuration(m_video->duration(), m_zoom) : 0;
}

QList<TimelineCutPointTick> TimelineBar::currentTicks() const
{
    if (!m_cuts)
        return {};
    return TimelineCutPointLayout::ticks(m_cuts->cutPoints(), visibleStart(), visibleDuration(), width());
}

void TimelineBar::setViewport(double zoom, double offset)
{
    if (!std::isfinite(zoom) || !std::isfinite(offset))
        return;
    const bool zoomChanged = zoom != m_zoom;
    const bool offsetChanged = offset != m_offset;
    m_zoom = zoom;
    m_offset = offset;
    if (zoomChanged) {
        if (m_video)
            m_video->reportTimelineZoomed(m_zoom > 1);
        if (m_zoom <= 1)
            stopEdgeAutoPan();
    }
    if (zoomChanged || offsetChanged) {
        refreshHoveredCutPoint();
        update();
    }
}

void TimelineBar::applyInitialZoomIfNeeded()
{
    if (m_appliedInitialZoom || !m_video || m_video->isLoading())
        return;
    const double duration = m_video->duration();
    if (!(duration > 0) || width() <= 0)
        return;
    m_appliedInitialZoom = true;
    if (auto z = TimelineGeometry::initialZoom(duration, width()))
        setViewport(*z, 0);
}

void TimelineBar::zoomByStep(double factor)
{
    if (!m_video)
        return;
    const auto z = TimelineGeometry::steppedZoom(m_zoom, factor, m_video->duration());
    if (!z)
        return;
    const double ratio = std::clamp(m_video->currentTime() / m_video->duration(), 0.0, 1.0);
    setViewport(*z, *z > 1 ? TimelineViewport::centered(m_offset, *z, ratio) : 0);
    m_governor.noteExplicitViewportCommand(MonotonicClock::now());
}

void TimelineBar::zoomToMax(std::optional<double> anchorRatio)
{
    if (!anchorRatio) {
        double offset = m_offset;
        if (m_video && m_video->duration() > 0)
            offset = TimelineViewport::centered(
                m_offset, kMaxZoom, std::clamp(m_video->currentTime() / m_video->duration(), 0.0, 1.0));
        setViewport(kMaxZoom, offset);
    } else {
        double z = m_zoom, o = m_offset;
        if (TimelineViewport::zoomed(z, o, kMaxZoom / std::max(1.0, m_zoom), *anchorRatio, kMaxZoom))
            setViewport(z, o);
    }
    m_governor.noteExplicitViewportCommand(MonotonicClock::now());
}

void TimelineBar::resetZoom()
{
    setViewport(1, 0);
    m_governor.noteExplicitViewportCommand(MonotonicClock::now());
}

void TimelineBar::applyZoom(double factor, double pointerX)
{
    if (width() <= 0 || !m_video || !(m_video->duration() > 0))
        return;
    double z = m_zoom, o = m_offset;
    if (TimelineViewport::zoomed(z, o, factor, std::clamp(pointerX / width(), 0.0, 1.0), kMaxZoom)) {
        setViewport(z, o);
        m_governor.noteManualViewportChange(MonotonicClock::now());
    }
}

void TimelineBar::applyPan(double delta, bool precise)
{
    if (width() <= 0 || !std::isfinite(delta) || delta == 0 || !(m_zoom > 1))
        return;
    const double fraction = precise ? -delta / width() : (delta > 0 ? -0.1 : 0.1);
    const double next = TimelineViewport::panned(m_offset, m_zoom, fraction);
    if (std::abs(next - m_offset) > TimelineViewport::epsilon) {
        setViewport(m_zoom, next);
        m_governor.noteManualViewportChange(MonotonicClock::now());
    }
}

void TimelineBar::applyFollowIfNeeded()
{
    if (!m_video || !(m_video->duration() > 0) || !(m_zoom > 1))
        return;
    const double progress = std::clamp(m_video->currentTime() / m_video->duration(), 0.0, 1.0);
    const auto action = m_governor.action(progress, m_offset, m_zoom, MonotonicClock::now());
    double next = m_offset;
    if (action.kind == FollowGovernor::Action::Kind::keep)
        next = TimelineViewport::keeping(progress, action.value, m_zoom);
    else if (action.kind == FollowGovernor::Action::Kind::center)
        next = TimelineViewport::centered(m_offset, m_zoom, action.value);
    else
        return;
    if (std::abs(next - m_offset) > TimelineViewport::epsilon)
        setViewport(m_zoom, next);
}

void TimelineBar::onNewVideo()
{
    resetPressInteraction();
    setViewport(1, 0);
    m_appliedInitialZoom = false;
    clearHover();
    m_dragX = 0;
    m_governor.reset(m_video && m_video->isPlaying(), MonotonicClock::now());
    applyInitialZoomIfNeeded();
}

void TimelineBar::onGlobalZoomRequest()
{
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
    if (!m_dragging && m_arbiter.isIdle() && m_hoverLocation && width() > 0)
        updateHoveredCutPoint(m_hoverLocation->x());
}

void TimelineBar::handleHover(QPointF pos)
{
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
    ++m_hoverGeneration;
    setHovered(-1);
    m_preview->hide();
}

void TimelineBar::startHoverThumbnail(double t)
{
    const quint64 generation = ++m_hoverGeneration;
    const double second = std::trunc(t);
    QPointer<TimelineBar> self(this);
    auto task = [](QPointer<TimelineBar> self, quint64 generation, double t, double second) -> QCoro::Task<void> {
        auto request = self->m_video->requestThumbnail(t);
        const std::optional<ThumbnailImage> image = co_await std::move(request);
        if (!self || self->m_hoverGeneration != generation || !image || !self->m_hoverLocation || !self->m_video)
            co_return;
        const auto now = TimelineGeometry::hoverTime(self->m_hoverLocation->x(), self->width(), self->visibleStart(),
                                                     self->visibleDuration(), self->m_video->duration());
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
    if (preview->parentWidget() != window())
        preview->setParent(window());
    const double center = TimelineGeometry::previewCardCenterX(m_hoverLocation->x(), width(), preview->width());
    const QPoint topLeft = mapTo(window(), QPoint(int(std::lround(center - preview->width() / 2.0)),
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
    m_pressStartX = x;
    const auto candidate = TimelineCutPointLayout::nearestIndex(currentTicks(), x, TimelineCutPointLayout::hitHalfWidth);
    if (candidate)
        setHovered(*candidate);
    if (m_arbiter.press(candidate).kind == TimelinePressArbiter::Action::Kind::scrub)
        handleDrag(x);
}

void TimelineBar::mouseMoveEvent(QMouseEvent *event)
{
    const double x = event->position().x();
    if (event->buttons() & Qt::LeftButton && !m_arbiter.isIdle()) {
        if (width() > 0 && visibleDuration() > 0
            && m_arbiter.move(x - m_pressStartX).kind == TimelinePressArbiter::Action::Kind::scrub)
            handleDrag(x);
    }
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
    if (m_zoom > 1)
        resetZoom();
    else
        zoomToMax(std::clamp(event->position().x() / width(), 0.0, 1.0));
}

void TimelineBar::handleDrag(double x)
{
    if (width() <= 0 || !(visibleDuration() > 0))
        return;
    if (!m_dragging) {
        m_governor.noteDragBegan();
        setHovered(-1);
        m_preview->hide();
    }
    m_dragging = true;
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
    m_governor.noteDragEnded(MonotonicClock::now());
    if (m_video)
        m_video->endScrubbing();
    if (width() > 0)
        updateHoveredCutPoint(m_dragX);
    update();
}

void TimelineBar::updateEdgeAutoPan()
{
    if (!m_dragging || !(m_zoom > 1) || width() <= 0
        || !(EdgePanProfile::timeline().depth(m_dragX, width()) > 0)) {
        stopEdgeAutoPan();
        return;
    }
    if (m_edgePanTimer.isActive())
        return;
    m_lastEdgePanTick = MonotonicClock::now();
    m_edgePanTimer.start();
}

void TimelineBar::stopEdgeAutoPan()
{
    m_edgePanTimer.stop();
}

void TimelineBar::edgePanTick()
{
    const auto now = MonotonicClock::now();
    const double dt = std::chrono::duration<double>(now - m_lastEdgePanTick).count();
    m_lastEdgePanTick = now;
    if (!m_dragging || !(m_zoom > 1) || width() <= 0)
        return stopEdgeAutoPan();
    const EdgePanProfile profile = EdgePanProfile::timeline();
    const double depth = profile.depth(m_dragX, width());
    if (!(depth > 0))
        return stopEdgeAutoPan();
    const double fraction = profile.visibleFraction(depth, dt, m_zoom);
    if (!(fraction > 0))
        return;
    const double direction = m_dragX < 0.5 * width() ? -1 : 1;
    const double next = TimelineViewport::panned(m_offset, m_zoom, fraction * direction);
    if (std::abs(next - m_offset) > TimelineViewport::epsilon) {
        setViewport(m_zoom, next);
        applyDragSeek(m_dragX);
    }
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
    event->accept(); // never scrolls what lies behind the bar
    if (width() <= 0 || !m_video || !(m_video->duration() > 0))
        return;
    const bool precise = !event->pixelDelta().isNull();
    const QPointF d = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 8.0;
    if (event->modifiers() & Qt::ControlModifier) {
        if (d.y() > 0)
            applyZoom(1.1, event->position().x());
        else if (d.y() < 0)
            applyZoom(1 / 1.1, event->position().x());
        return;
    }
    if (!(m_zoom > 1))
        return;
    switch (ScrollAxis::dominant(d.x(), d.y(), ScrollAxis::kHysteresis)) {
    case ScrollAxis::Dominant::horizontal: applyPan(d.x(), precise); break;
    case ScrollAxis::Dominant::vertical: applyPan(d.y(), precise); break;
    case ScrollAxis::Dominant::none: break;
    }
}

bool TimelineBar::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *g = static_cast<QNativeGestureEvent *>(event);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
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
    applyInitialZoomIfNeeded();
}

void TimelineBar::hideEvent(QHideEvent *event)
{
    resetPressInteraction();
    m_preview->hide();
    QWidget::hideEvent(event);
}

// --- drawing ---

void TimelineBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBar(p, width());
}

void TimelineBar::paintBar(QPainter &p, double W) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const double H = kBarHeight;
    const double duration = m_video ? m_video->duration() : 0;
    const double vs = visibleStart(), vd = visibleDuration();
    const double progress = m_video ? TimelineGeometry::playheadProgress(m_video->currentTime(), vs, vd) : 0;

    // Track.
    QPainterPath track;
    track.addRoundedRect(QRectF(0.5, 4.5, W - 1, 11), 6, 6);
    p.fillPath(track, Palette::timelineTrack());
    p.strokePath(track, QPen(Palette::separator(), 1));

    // Played fill, round on the left only.
    if (progress > 0 && duration > 0) {
        const double w = W * progress;
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 4, w, 12), std::min(6.0, w / 2), 6);
        QPainterPath right;
        right.addRoundedRect(QRectF(w / 2, 4, w / 2, 12), std::min(2.0, w / 4), 2);
        p.save();
        p.setClipRect(QRectF(0, 0, w / 2, H));
        p.fillPath(fill, Palette::active());
        p.restore();
        p.fillPath(right, Palette::active());
    }

    // Discarded segments with stripes.
    if (m_cuts && duration > 0 && vd > 0) {
        p.save();
        p.setClipPath(track);
        const auto &segments = m_cuts->segments();
        const QColor tint = Palette::withOpacity(Palette::textPrimary(), 0.22);
        const QColor stripe = Palette::timelineTrack();
        const QColor edge = Palette::withOpacity(Palette::textSecondary(), 0.5);
        for (const CutSegment &s : m_cuts->cutSegments()) {
            if (s.id < 0 || s.id >= segments.size() || !segments[s.id].isDiscarded)
                continue;
            const double start = std::max(s.start, vs), end = std::min(s.start + s.duration, vs + vd);
            if (start >= end)
                continue;
            const double w = (end - start) / vd * W;
            if (w <= 0)
                continue;
            const QRectF r((start - vs) / vd * W, 4, w, 12);
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
            p.fillRect(r, tint);
            if (r.width() >= 10) {
                const double h = r.height();
                for (double x = r.left() - h; x < r.right() + h; x += 8) {
                    const QPointF poly[4] = {{x, r.top()}, {x + 3, r.top()}, {x + 3 + h, r.bottom()}, {x + h, r.bottom()}};
                    QPainterPath path;
                    path.addPolygon(QPolygonF({poly[0], poly[1], poly[2], poly[3]}));
                    p.fillPath(path, stripe);
                }
                p.fillRect(QRectF(r.left(), r.top(), 1, h), edge);
                p.fillRect(QRectF(r.right() - 1, r.top(), 1, h), edge);
            }
            p.restore();
        }
        p.restore();
    }

    // Cut-point ticks.
    const auto ticks = m_cuts ? TimelineCutPointLayout::ticks(m_cuts->cutPoints(), vs, vd, W)
                              : QList<TimelineCutPointTick>{};
    const int s = m_cuts ? m_cuts->selectedCutPointIndex() : -1;
    const bool editing = m_cuts && m_cuts->isCutPointEditMode();
    const int h = m_dragging ? -1 : m_hovered;
    const QColor normal = Palette::withOpacity(Palette::textPrimary(), 0.7);
    const QColor dense = Palette::withOpacity(Palette::textPrimary(), 0.6);
    p.setPen(Qt::NoPen);
    {
        // One batched call per style: thousands of ticks stay cheap.
        QList<QRectF> normalRects, denseRects;
        normalRects.reserve(ticks.size());
        for (const auto &t : ticks) {
            if (t.index == s || t.index == h)
                continue;
            if (t.isDense)
                denseRects.append(QRectF(t.x - 0.75, H - 4, 1.5, 4));
            else
                normalRects.append(QRectF(t.x - 0.5, (H - 16) / 2, 1, 16));
        }
        p.setBrush(normal);
        p.drawRects(normalRects.constData(), int(normalRects.size()));
        p.setBrush(dense);
        p.drawRects(denseRects.constData(), int(denseRects.size()));
    }
    if (s != h) {
        for (const auto &t : ticks) {
            if (t.index != h)
                continue;
            const double hh = t.isDense ? 8 : H;
            p.setBrush(Palette::danger());
            p.drawRoundedRect(QRectF(t.x - 1.5, H - hh, 3, hh), 1.5, 1.5);
            break;
        }
    }
    for (const auto &t : ticks) {
        if (t.index != s)
            continue;
        p.setBrush(editing ? Palette::editing() : Palette::active());
        p.drawRoundedRect(QRectF(t.x - 1.5, 0, 3, H), 1.5, 1.5); // while editing: the edit marker
        break;
    }

    // Playhead.
    if (duration > 0) {
        const double x = W * progress;
        p.setBrush(Palette::textPrimary());
        p.drawRoundedRect(QRectF(x - 1, -2, 2, 24), 1, 1);
        p.setPen(QPen(Palette::surfaceInset(), 1.5));
        p.drawEllipse(QPointF(x, 4), 3.5, 3.5);
        p.setPen(Qt::NoPen);
    }
    // Drag preview line.
    if (m_dragPreviewTime && m_dragging) {
        const double x = vd > 0 ? (*m_dragPreviewTime - vs) / vd * W : 0;
        p.fillRect(QRectF(x - 0.5, 0, 1, H), Palette::withOpacity(Palette::textPrimary(), 0.5));
    }
}
