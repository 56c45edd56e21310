#include "Views/Waveform/WaveformView.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/ScrollAxis.h"
#include "Models/EdgePanProfile.h"
#include "Models/TimelineViewport.h"
#include "Stores/VideoStore.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>


WaveformView::WaveformView(VideoStore *videoStore, QWidget *parent)
    : QWidget(parent)
    , m_video(videoStore)
{
    setMinimumHeight(40);
    m_edgePanTimer.setInterval(16);
    m_edgePanTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_edgePanTimer, &QTimer::timeout, this, &WaveformView::tickEdgePan);
    if (!m_video)
        return;
    m_governor.notePlaybackStateChanged(m_video->isPlaying(), MonotonicClock::now());
    m_lastZoomRequest = m_video->globalZoomRequestID();
    connect(m_video, &VideoStore::isPlayingChanged, this, [this] {
        m_governor.notePlaybackStateChanged(m_video->isPlaying(), MonotonicClock::now());
        if (m_video->isPlaying())
            applyFollowIfNeeded();
    });
    connect(m_video, &VideoStore::seekSequenceChanged, this, [this] {
        m_governor.noteExplicitSeek(MonotonicClock::now());
        applyFollowIfNeeded();
    });
    for (auto sig : {&VideoStore::videoPathChanged, &VideoStore::isLoadingChanged, &VideoStore::durationChanged,
                     &VideoStore::waveformSamplesChanged, &VideoStore::currentTimeChanged,
                     &VideoStore::globalZoomRequested})
        connect(m_video, sig, this, &WaveformView::syncFromStore);
    syncFromStore();
}

void WaveformView::syncFromStore()
{
    if (!m_video)
        return;
    if (m_video->videoPath() != m_lastVideoPath) {
        m_lastVideoPath = m_video->videoPath();
        resetZoomState();
    }
    if (!m_video->isLoading() && m_video->duration() > 0)
        applyInitialZoom(m_video->duration());
    const auto &samples = m_video->waveformSamples();
    const QList<float> peaks = samples ? samples->samples : QList<float>{};
    const QList<float> rms = samples ? samples->rms : QList<float>{};
    if (peaks != m_peaks || rms != m_rms)
        setSamples(samples, m_video->duration());
    setProgress(m_video->currentTime());
    if (m_video->globalZoomRequestID() != m_lastZoomRequest) {
        m_lastZoomRequest = m_video->globalZoomRequestID();
        switch (m_video->globalZoomAction()) {
        case VideoStore::GlobalZoomAction::maximize: zoomToMax(std::nullopt); break;
        case VideoStore::GlobalZoomAction::reset: resetZoom(); break;
        case VideoStore::GlobalZoomAction::stepIn: zoomByStep(1.5); break;
        case VideoStore::GlobalZoomAction::stepOut: zoomByStep(1 / 1.5); break;
        }
    }
}

void WaveformView::setRegions(const QList<WaveformRegion> &regions)
{
    if (regions == m_regions)
        return;
    m_regions = regions;
    if (m_peaks.isEmpty() && m_video)
        m_duration = m_video->duration();
    update();
}

void WaveformView::setSamples(const std::optional<WaveformSamples> &samples, double fallbackDuration)
{
    m_peaks = samples ? samples->samples : QList<float>{};
    m_rms = samples ? samples->rms : QList<float>{};
    m_samplesDuration = samples ? samples->duration : 0;
    m_samplesStart = samples ? samples->startTime : 0;
    m_duration = samples ? samples->duration : fallbackDuration;
    setProgress(m_lastProgressTime);
    update();
}

double WaveformView::progress() const
{
    if (!(m_duration > 0) || !std::isfinite(m_lastProgressTime))
        return 0;
    return std::clamp((m_lastProgressTime - m_samplesStart) / m_duration, 0.0, 1.0);
}

void WaveformView::setProgress(double currentTime)
{
    m_lastProgressTime = currentTime;
    m_duration = !m_peaks.isEmpty() ? m_samplesDuration : (m_video ? m_video->duration() : m_duration);
    if (m_duration > 0 && std::isfinite(currentTime)
        && (std::isnan(m_lastFollowTime) || currentTime != m_lastFollowTime)) {
        m_lastFollowTime = currentTime;
        applyFollowIfNeeded();
    }
    update();
}

void WaveformView::setViewport(double zoom, double offset)
{
    if (!std::isfinite(zoom) || !std::isfinite(offset))
        return;
    const bool wasZoomed = m_zoom > 1;
    m_zoom = zoom;
    m_offset = offset;
    if (wasZoomed != (m_zoom > 1) && m_video)
        m_video->reportWaveformZoomed(m_zoom > 1);
    if (m_zoom <= 1)
        m_edgePanTimer.stop();
    update();
}

void WaveformView::resetZoomState()
{
    m_edgePanTimer.stop();
    m_initialZoomApplied = false;
    m_pendingInitialZoom.reset();
    setViewport(1, 0);
    m_lastFollowTime = std::numeric_limits<double>::quiet_NaN();
    m_governor.reset(m_video && m_video->isPlaying(), MonotonicClock::now());
}

void WaveformView::applyInitialZoom(double duration)
{
    if (m_initialZoomApplied || !(duration > 0))
        return;
    // A strip that is not on screen yet has no real width (a hidden top-level
    // widget reports a default size): wait for the first layout.
    if (width() <= 0 || !isVisible()) {
        m_pendingInitialZoom = duration;
        return;
    }
    m_initialZoomApplied = true;
    if (auto z = WaveformGeometry::initialZoom(duration, width()))
        setViewport(*z, 0);
}

void WaveformView::applyFollowIfNeeded()
{
    if (!(m_zoom > 1) || !(m_duration > 0))
        return;
    const double p = progress();
    const auto action = m_governor.action(p, m_offset, m_zoom, MonotonicClock::now());
    double next;
    if (action.kind == FollowGovernor::Action::Kind::keep)
        next = TimelineViewport::keeping(p, action.value, m_zoom);
    else if (action.kind == FollowGovernor::Action::Kind::center)
        next = TimelineViewport::centered(m_offset, m_zoom, action.value);
    else
        return;
    if (std::abs(next - m_offset) > TimelineViewport::epsilon)
        setViewport(m_zoom, next);
}

void WaveformView::applyZoom(double factor, double pointerX)
{
    if (width() <= 0)
        return;
    double z = m_zoom, o = m_offset;
    if (TimelineViewport::zoomed(z, o, factor, pointerX / width(), WaveformGeometry::maxZoom)) {
        setViewport(z, o);
        m_governor.noteManualViewportChange(MonotonicClock::now());
    }
}

void WaveformView::zoomByStep(double factor)
{
    const auto next = WaveformGeometry::steppedZoom(m_zoom, factor, progress(), m_duration);
    if (!next)
        return;
    setViewport(next->first, next->second);
    m_governor.noteExplicitViewportCommand(MonotonicClock::now());
}

void WaveformView::zoomToMax(std::optional<double> anchorRatio)
{
    if (!(m_duration > 0))
        return;
    if (!anchorRatio) {
        const double z = WaveformGeometry::maxZoom;
        setViewport(z, std::clamp(progress() - 0.5 / z, 0.0, std::max(0.0, 1 - 1 / z)));
    } else {
        double z = m_zoom, o = m_offset;
        if (!TimelineViewport::zoomed(z, o, WaveformGeometry::maxZoom / std::max(m_zoom, 1.0), *anchorRatio,
                                      WaveformGeometry::maxZoom))
            return;
        setViewport(z, o);
    }
    m_governor.noteExplicitViewportCommand(MonotonicClock::now());
}

void WaveformView::resetZoom()
{
    if (m_zoom == 1 && m_offset == 0)
        return;
    setViewport(1, 0);
    m_governor.noteExplicitViewportCommand(MonotonicClock::now());
}

WaveformGeometry::Viewport WaveformView::viewport(double w, double h) const
{
    return {m_duration, m_zoom, m_offset, w, h};
}

void WaveformView::handleSeek(double x)
{
    if (!m_video)
        return;
    if (auto t = WaveformGeometry::timeAtX(x, viewport(width(), height()), m_samplesStart))
        m_video->scrub(*t);
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_edgePanTimer.stop();
    m_dragging = true;
    m_dragX = std::clamp(event->position().x(), 0.0, double(width()));
    m_governor.noteDragBegan();
    handleSeek(m_dragX);
    updateEdgePan();
}

void WaveformView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragX = std::clamp(event->position().x(), 0.0, double(width()));
    handleSeek(m_dragX);
    updateEdgePan();
}

void WaveformView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (m_dragging) {
        m_dragging = false;
        m_edgePanTimer.stop();
        m_governor.noteDragEnded(MonotonicClock::now());
    }
    if (m_video)
        m_video->endScrubbing();
}

void WaveformView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_zoom > 1)
        resetZoom();
    else
        zoomToMax(std::clamp(event->position().x(), 0.0, double(width())) / std::max(width(), 1));
}

void WaveformView::updateEdgePan()
{
    if (m_dragging && m_zoom > 1 && width() > 0 && EdgePanProfile::waveform().depth(m_dragX, width()) > 0) {
        if (!m_edgePanTimer.isActive()) {
            m_lastEdgePanTick = MonotonicClock::now();
            m_edgePanTimer.start();
        }
        return;
    }
    m_edgePanTimer.stop();
}

void WaveformView::tickEdgePan()
{
    if (!m_dragging || !(m_zoom > 1) || width() <= 0)
        return m_edgePanTimer.stop();
    const auto now = MonotonicClock::now();
    const double dt = std::chrono::duration<double>(now - m_lastEdgePanTick).count();
    m_lastEdgePanTick = now;
    const EdgePanProfile profile = EdgePanProfile::waveform();
    const double depth = profile.depth(m_dragX, width());
    if (!(depth > 0))
        return m_edgePanTimer.stop();
    const double fraction = profile.visibleFraction(depth, dt, m_zoom);
    if (!(fraction > 0))
        return;
    const double side = m_dragX < width() * 0.5 ? -1 : 1;
    const double next = TimelineViewport::panned(m_offset, m_zoom, fraction * side);
    if (std::abs(next - m_offset) > TimelineViewport::epsilon) {
        setViewport(m_zoom, next);
        handleSeek(m_dragX);
    }
}

void WaveformView::wheelEvent(QWheelEvent *event)
{
    if (!(m_duration > 0) || width() <= 0)
        return QWidget::wheelEvent(event);
    event->accept();
    const bool precise = !event->pixelDelta().isNull();
    const QPointF d = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 8.0;
    if (event->modifiers() & Qt::ControlModifier) {
        if (d.y() != 0)
            applyZoom(d.y() > 0 ? WaveformGeometry::wheelZoomFactor : 1 / WaveformGeometry::wheelZoomFactor,
                      event->position().x());
        return;
    }
    double delta = 0;
    switch (ScrollAxis::dominant(d.x(), d.y(), ScrollAxis::kHysteresis)) {
    case ScrollAxis::Dominant::horizontal: delta = d.x(); break;
    case ScrollAxis::Dominant::vertical: delta = d.y(); break;
    case ScrollAxis::Dominant::none: return;
    }
    if (!std::isfinite(delta) || !(m_zoom > 1))
        return;
    const double fraction = precise ? -delta / width() : (delta > 0 ? -0.1 : 0.1);
    const double next = TimelineViewport::panned(m_offset, m_zoom, fraction);
    if (std::abs(next - m_offset) > TimelineViewport::epsilon) {
        setViewport(m_zoom, next);
        m_governor.noteManualViewportChange(MonotonicClock::now());
    }
}

bool WaveformView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *g = static_cast<QNativeGestureEvent *>(event);
        if (g->gestureType() == Qt::ZoomNativeGesture && m_duration > 0 && width() > 0) {
            applyZoom(std::max(1 + g->value(), 0.5), g->position().x());
            return true;
        }
    }
    return QWidget::event(event);
}

void WaveformView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_pendingInitialZoom && width() > 0 && isVisible()) {
        const double d = *m_pendingInitialZoom;
        m_pendingInitialZoom.reset();
        applyInitialZoom(d);
    }
}

void WaveformView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_pendingInitialZoom && width() > 0) {
        const double d = *m_pendingInitialZoom;
        m_pendingInitialZoom.reset();
        applyInitialZoom(d);
    }
}

void WaveformView::hideEvent(QHideEvent *event)
{
    m_edgePanTimer.stop();
    QWidget::hideEvent(event);
}

void WaveformView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintStrip(p, width(), height());
}

void WaveformView::paintStrip(QPainter &p, double W, double H) const
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, H, 0, 0);
    bg.setColorAt(0, QColor(0, 0, 0, 0));
    bg.setColorAt(1, QColor(0, 0, 0, 166));
    p.fillRect(QRectF(0, 0, W, H), bg);

    const auto v = viewport(W, H);
    const QColor accent = Palette::active();
    const QColor region = Palette::withOpacity(QColor(0, 122, 255), 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(region);
    for (const QRectF &bar : WaveformGeometry::regionBars(m_regions, v))
        p.drawRoundedRect(bar, 2, 2);

    const QPolygonF peaks(WaveformGeometry::displayEnvelope(m_peaks, v, WaveformGeometry::identityCurve));
    const QPolygonF rms = WaveformGeometry::drawsRms(m_peaks, m_rms)
        ? QPolygonF(WaveformGeometry::displayEnvelope(m_rms, v, WaveformGeometry::rmsCurve))
        : QPolygonF();
    const double p01 = progress();
    const double played = WaveformGeometry::playedWidth(p01, m_offset, m_zoom, W);
    // The outline has a point per pixel column already; antialiasing it only
    // costs time (the raster engine's AA fill is several times slower).
    p.setRenderHint(QPainter::Antialiasing, false);
    const auto fill = [&p](const QPolygonF &shape, const QColor &color) {
        if (shape.isEmpty())
            return;
        p.setBrush(color);
        p.drawPolygon(shape);
    };
    p.setPen(Qt::NoPen);
    fill(peaks, Palette::withOpacity(accent, 0.1));
    fill(rms, Palette::withOpacity(accent, 0.35));
    if (played > 0) {
        p.save();
        p.setClipRect(QRect(0, 0, int(std::ceil(played)), int(std::ceil(H))));
        fill(peaks, Palette::withOpacity(accent, 0.45));
        fill(rms, accent);
        p.restore();
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    if (m_duration > 0 && std::isfinite(m_lastProgressTime)) {
        if (auto x = WaveformGeometry::cursorX(m_lastProgressTime - m_samplesStart, v)) {
            p.fillRect(QRectF(*x - 2, 0, 4, H), QColor(0, 0, 0, 89));
            p.fillRect(QRectF(*x - 0.75, 0, 1.5, H), Qt::white);
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(*x - 5, 0, 10, 3), 1.5, 1.5);
        }
    }
    const QString badge = WaveformGeometry::zoomBadgeText(m_zoom);
    if (!badge.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 179));
        p.drawText(QRectF(W - 44 - 6, 2, 44, 12), Qt::AlignRight | Qt::AlignVCenter, badge);
    }
}
