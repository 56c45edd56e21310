/*
 * Draws the audio envelope as a strip that can be zoomed, panned and scrubbed, with the playhead
 * and region bars on it. Store signals lead to syncFromStore(), which copies samples, time and
 * zoom requests into the view; mouse, wheel and gesture input changes m_viewport or scrubs the
 * store. Changes of the visible window go through viewportChanged(), which reports the zoomed
 * state and asks for a repaint. m_duration is the time axis that zooming, seeking and painting
 * share. Painting relies on cached images of the shade, envelope and cursor, so that a moving
 * playhead costs little.
 */
#include "Views/Waveform/WaveformView.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/VerticalScrollRegionArbiter.h"
#include "Models/Video/TimelineViewport.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Timeline/StripWheelInput.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kWheelZoomFactor = WaveformGeometry::wheelZoomFactor;
// 60 passes a second.
constexpr int kEdgePanIntervalMs = 17;

// A premultiplied colour in 0…1 floats, for blending layers with coverage.
struct Premul {
    // The default is fully transparent, which is what the lowest layer is blended over.
    float r = 0, g = 0, b = 0, a = 0;
    static Premul of(const QColor &c)
    {
        const float a = float(c.alphaF());
        return {float(c.redF()) * a, float(c.greenF()) * a, float(c.blueF()) * a, a};
    }
    // This colour, `coverage` of it, over `below`.
    Premul over(const Premul &below, float coverage) const
    {
        // Coverage scales the layer's alpha, and what is below keeps the rest. A layer of alpha
        // 0.35 at full coverage over one of 0.1 gives 0.35 + 0.1 × 0.65 = 0.415; at coverage 0 the
        // result is `below` unchanged.
        const float k = 1.0f - a * coverage;
        return {r * coverage + below.r * k, g * coverage + below.g * k, b * coverage + below.b * k,
                a * coverage + below.a * k};
    }
    QRgb pack() const
    {
        // Adding 0.5 before the cut to int rounds to the nearest step: 0.415 becomes 106. The
        // channels stay premultiplied, as the image format of the envelope expects.
        const auto c = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return qRgba(c(r), c(g), c(b), c(a));
    }
};

// Share of the pixel row [y, y + 1] inside [top, bottom].
inline float rowCoverage(int y, float top, float bottom)
{
    // For row 10 and a shape from 10.25 to 30 this is 11 − 10.25 = 0.75. A row outside the shape
    // gives a negative difference, which the clamp turns into 0.
    return std::clamp(std::min(float(y + 1), bottom) - std::max(float(y), top), 0.0f, 1.0f);
}
} // namespace

WaveformView::WaveformView(VideoStore *videoStore, QWidget *parent)
    : QWidget(parent)
    , m_video(videoStore)
    , m_viewport({WaveformGeometry::maxZoom, kWheelZoomFactor, EdgePanProfile::waveform()})
    , m_edgePan(kEdgePanIntervalMs)
{
    setMinimumHeight(40);
    connect(&m_edgePan, &EdgePanTicker::ticked, this, &WaveformView::tickEdgePan);
    // Scrolls over the strip are its own (panning and zooming), never the page's.
    VerticalScrollRegionArbiter::registerView(this);
    if (!m_video)
        return;
    // The state and request number at construction are taken as the starting point. Without the
    // stored number, the syncFromStore() call below could carry out a zoom request made before
    // this strip existed.
    m_viewport.governor().notePlaybackStateChanged(m_video->isPlaying(), MonotonicClock::now());
    m_lastZoomRequest = m_video->globalZoomRequestID();
    connect(m_video, &VideoStore::isPlayingChanged, this, [this] {
        if (m_viewport.notePlaybackStateChanged(m_video->isPlaying(), MonotonicClock::now()))
            applyFollowIfNeeded();
    });
    connect(m_video, &VideoStore::seekSequenceChanged, this, [this] {
        if (m_viewport.noteExplicitSeek(MonotonicClock::now()))
            applyFollowIfNeeded();
    });
    connect(m_video, &VideoStore::isLoadingChanged, this, [this] {
        // The viewport learns of the loading change before the sync, because the sync tries the
        // initial zoom, which depends on the loading state.
        m_viewport.noteLoadingChanged(m_video->isLoading());
        syncFromStore();
    });
    for (auto sig : {&VideoStore::videoPathChanged, &VideoStore::durationChanged, &VideoStore::waveformSamplesChanged,
                     &VideoStore::currentTimeChanged, &VideoStore::globalZoomRequested})
        connect(m_video, sig, this, &WaveformView::syncFromStore);
    // The video on the store when the strip is made is taken as it stands:
    // only a later change of video waits for that video's load.
    m_lastVideoPath = m_video->videoPath();
    syncFromStore();
}

void WaveformView::syncFromStore()
{
    if (!m_video)
        return;
    // The steps below build on one another. A new path clears the old zoom before an initial zoom
    // is tried, and samples and time are set before a zoom request runs, since that request reads
    // the playhead and the axis.
    if (m_video->videoPath() != m_lastVideoPath) {
        m_lastVideoPath = m_video->videoPath();
        resetZoomState();
    }
    applyInitialZoomIfNeeded();
    const auto &samples = m_video->waveformSamples();
    const QList<float> peaks = samples ? samples->samples : QList<float>{};
    const QList<float> rms = samples ? samples->rms : QList<float>{};
    // This slot also runs on every time change, so the samples are handed on only when they
    // differ; setSamples() starts a new generation and with it a new envelope raster.
    if (peaks != m_peaks || rms != m_rms)
        setSamples(samples, m_video->duration());
    setProgress(m_video->currentTime());
    // The slot serves several signals, so the request number tells whether a zoom command is new.
    // It is stored before the command runs, and each number is acted on once.
    if (m_video->globalZoomRequestID() != m_lastZoomRequest) {
        m_lastZoomRequest = m_video->globalZoomRequestID();
        switch (m_video->globalZoomAction()) {
        case VideoStore::GlobalZoomAction::maximize: zoomToMax(std::nullopt); break;
        case VideoStore::GlobalZoomAction::reset: resetZoom(); break;
        // The two steps are inverses: 1.5 in and 1/1.5 out multiply to 1.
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
    // Without peaks the axis comes from the video, and it is read again here so that the bars are
    // placed on the store's current duration.
    if (m_peaks.isEmpty() && m_video)
        m_duration = m_video->duration();
    update();
}

void WaveformView::setSamples(const std::optional<WaveformSamples> &samples, double fallbackDuration)
{
    m_peaks = samples ? samples->samples : QList<float>{};
    m_rms = samples ? samples->rms : QList<float>{};
    // The envelope cache compares this number instead of the sample lists, so it must rise
    // whenever they are replaced.
    ++m_samplesGeneration;
    m_samplesDuration = samples ? samples->duration : 0;
    m_samplesStart = samples ? samples->startTime : 0;
    m_duration = samples ? samples->duration : fallbackDuration;
    // The time is unchanged but the axis may not be, so the stored time is run through again to
    // settle the axis. The update() after it covers the whole strip, as the envelope itself is
    // new.
    updateProgress(m_lastProgressTime, m_duration);
    update();
}

double WaveformView::progress() const
{
    if (!(m_duration > 0) || !std::isfinite(m_lastProgressTime))
        return 0;
    // Samples may start later than zero: with a start of 2, a span of 10 and a time of 7, the
    // result is (7 − 2) / 10 = 0.5. Times outside the span are held at its ends.
    return std::clamp((m_lastProgressTime - m_samplesStart) / m_duration, 0.0, 1.0);
}

void WaveformView::setProgress(double currentTime)
{
    updateProgress(currentTime, m_video ? m_video->duration() : m_duration);
}

void WaveformView::updateProgress(double currentTime, double duration)
{
    const double axisBefore = m_duration;
    m_lastProgressTime = currentTime;
    // The axis is the samples' span; without samples, the video's duration.
    m_duration = !m_peaks.isEmpty() ? m_samplesDuration : duration;
    // The window follows once per distinct time. A sync that brings the same time again, such as
    // one for a zoom request, does not move it; NaN in m_lastFollowTime means that nothing has
    // been followed yet.
    if (m_duration > 0 && std::isfinite(currentTime)
        && (std::isnan(m_lastFollowTime) || currentTime != m_lastFollowTime)) {
        m_lastFollowTime = currentTime;
        applyFollowIfNeeded();
    }
    if (m_duration != axisBefore) {
        update();
        return;
    }
    // While only the playhead moves, what changes lies between where the
    // cursor and the played part's edge were painted and where they are now.
    const auto now = playheadSpan();
    // An empty span means that there is no playhead now, or that the last paint did not cover it.
    // The old position cannot be relied on then, so the whole strip is repainted.
    if (!now || !m_paintedPlayheadSpan) {
        update();
        return;
    }
    if (*now == *m_paintedPlayheadSpan)
        return;
    // The cursor's shadow and knob reach 5 points out.
    constexpr double reach = 7;
    const double left = std::min(now->first, m_paintedPlayheadSpan->first) - reach;
    const double right = std::max(now->second, m_paintedPlayheadSpan->second) + reach;
    // QRect takes its bottom right corner as inclusive, hence height() - 1. The left side is
    // rounded down and the right side up, so partly touched pixels are repainted too.
    update(QRect(QPoint(int(std::floor(left)), 0), QPoint(int(std::ceil(right)), height() - 1)).intersected(rect()));
}

// Gives the range from the edge of the played part to the cursor, in widget coordinates, or
// nothing when there is no axis or no finite position. updateProgress() joins the painted range
// with the current one to find what to repaint.
std::optional<std::pair<double, double>> WaveformView::playheadSpan() const
{
    const double W = width();
    const double split = WaveformGeometry::playedWidth(progress(), viewOffset(), zoomLevel(), W);
    if (!(m_duration > 0) || !std::isfinite(m_lastProgressTime) || !std::isfinite(split))
        return std::nullopt;
    const auto cursor = WaveformGeometry::cursorX(m_lastProgressTime - m_samplesStart, viewport(W, height()));
    // Off the window the cursor is not drawn; the edge of the played part still is.
    const double x = cursor.value_or(split);
    return std::pair{std::min(split, x), std::max(split, x)};
}

void WaveformView::setViewport(double zoom, double offset)
{
    viewportChanged(m_viewport.set(zoom, offset));
}

// Every window change made in this class ends here. An empty change costs nothing; the store hears
// of zooming only when the state flips, not on each zoom step; and edge panning stops once the
// whole strip is visible, as there is nothing left to slide.
void WaveformView::viewportChanged(const StripViewport::Change &change)
{
    if (!change)
        return;
    if (change.zoomedStateFlipped() && m_video)
        m_video->reportWaveformZoomed(m_viewport.isZoomed());
    if (!m_viewport.isZoomed())
        m_edgePan.stop();
    update();
}

void WaveformView::resetZoomState()
{
    m_edgePan.stop();
    viewportChanged(m_viewport.startNewVideo());
    // NaN differs from every time, so the new video's first position is followed even if it equals
    // the old video's last one.
    m_lastFollowTime = std::numeric_limits<double>::quiet_NaN();
    m_viewport.governor().reset(m_video && m_video->isPlaying(), MonotonicClock::now());
}

// Tried on each sync, resize and show, since the load, the duration and a real width become ready
// at separate moments.
void WaveformView::applyInitialZoomIfNeeded()
{
    // A strip that is not on screen yet has no real width (a hidden top-level
    // widget reports a default size): it waits for the first layout.
    if (!m_video || !isVisible())
        return;
    viewportChanged(m_viewport.applyInitialZoom(m_video->isLoading(), m_video->duration(), width(),
                                                &WaveformGeometry::initialZoom));
}

void WaveformView::applyFollowIfNeeded()
{
    if (!(m_duration > 0))
        return;
    viewportChanged(m_viewport.follow(progress(), MonotonicClock::now()).change);
}

void WaveformView::applyZoom(double factor, double pointerX)
{
    // Guards the division that turns the pointer position into a share of the width.
    if (width() <= 0)
        return;
    viewportChanged(m_viewport.zoomAround(factor, pointerX / width(), MonotonicClock::now()));
}

void WaveformView::zoomByStep(double factor)
{
    const auto next = WaveformGeometry::steppedZoom(zoomLevel(), factor, progress(), m_duration);
    if (!next)
        return;
    setViewport(next->first, next->second);
    // The governor is told after the window was set, and only when a step was possible: the early
    // return above leaves it untouched.
    m_viewport.governor().noteExplicitViewportCommand(MonotonicClock::now());
}

void WaveformView::zoomToMax(std::optional<double> anchorRatio)
{
    if (!(m_duration > 0))
        return;
    if (!anchorRatio) {
        const double z = WaveformGeometry::maxZoom;
        // Centres the window on the playhead and keeps it inside the strip. If the maximum were
        // 10, the window would span 0.1: progress 0.5 gives the offset 0.45, and progress 0.98
        // would give 0.93 but is held at 0.9.
        setViewport(z, std::clamp(progress() - 0.5 / z, 0.0, std::max(0.0, 1 - 1 / z)));
    } else {
        double z = zoomLevel(), o = viewOffset();
        // The factor is what is missing from the current zoom to the maximum, so one call gets
        // there from any level while working from the anchor. `z` and `o` are changed in place; on
        // false the viewport keeps its old values.
        if (!TimelineViewport::zoomed(z, o, WaveformGeometry::maxZoom / std::max(zoomLevel(), 1.0), *anchorRatio,
                                      WaveformGeometry::maxZoom))
            return;
        setViewport(z, o);
    }
    m_viewport.governor().noteExplicitViewportCommand(MonotonicClock::now());
}

void WaveformView::resetZoom()
{
    if (zoomLevel() == 1 && viewOffset() == 0)
        return;
    setViewport(1, 0);
    m_viewport.governor().noteExplicitViewportCommand(MonotonicClock::now());
}

WaveformGeometry::Viewport WaveformView::viewport(double w, double h) const
{
    return {m_duration, zoomLevel(), viewOffset(), w, h};
}

void WaveformView::handleSeek(double x)
{
    if (!m_video)
        return;
    // The store works in video time while the strip's axis starts at the first sample, so the
    // start is passed along. A position that yields no time seeks nowhere.
    if (auto t = WaveformGeometry::timeAtX(x, viewport(width(), height()), m_samplesStart))
        m_video->scrub(*t);
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_edgePan.stop();
    m_dragging = true;
    // The position is held inside the strip, so a drag that leaves the widget scrubs at its edge.
    // It is also kept for tickEdgePan(), which goes on scrubbing there while the mouse rests.
    m_dragX = std::clamp(event->position().x(), 0.0, double(width()));
    m_viewport.governor().noteDragBegan();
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
        m_edgePan.stop();
        m_viewport.governor().noteDragEnded(MonotonicClock::now());
    }
    // Runs for a left release without a drag as well, as after a double-click, which does not set
    // m_dragging.
    if (m_video)
        m_video->endScrubbing();
}

void WaveformView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt delivers a press and a release before this event, so the first click has already moved
    // the playhead. From the whole strip the zoom is anchored at the pointer: x = 300 in a width
    // of 1200 gives 0.25.
    if (zoomLevel() > 1)
        resetZoom();
    else
        zoomToMax(std::clamp(event->position().x(), 0.0, double(width())) / std::max(width(), 1));
}

void WaveformView::updateEdgePan()
{
    if (m_dragging && m_viewport.reachesEdge(m_dragX, width()))
        m_edgePan.start(); // a running timer serves
    else
        m_edgePan.stop();
}

void WaveformView::tickEdgePan(double deltaTime)
{
    // The ticker checks again at each tick, because the drag may have ended or the window may no
    // longer reach past this edge.
    if (!m_dragging || !m_viewport.reachesEdge(m_dragX, width()))
        return m_edgePan.stop();
    // An empty step changes nothing on screen, so the scrub is left alone as well. Otherwise the
    // window moves first, and handleSeek() then reads the time now lying under the pointer.
    const auto change = m_viewport.edgePanStep(m_dragX, width(), deltaTime);
    if (!change)
        return;
    viewportChanged(change);
    // The scrub follows the window sliding under the resting pointer.
    handleSeek(m_dragX);
}

void WaveformView::wheelEvent(QWheelEvent *event)
{
    // Without an axis or a width the base class ignores the event, and it goes on to the parent.
    if (!(m_duration > 0) || width() <= 0)
        return QWidget::wheelEvent(event);
    event->accept(); // also unzoomed: never scrolls what lies behind the strip
    viewportChanged(m_viewport.wheel(StripWheelInput::read(*event, width()), MonotonicClock::now()));
}

bool WaveformView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *g = static_cast<QNativeGestureEvent *>(event);
        if (g->gestureType() == Qt::ZoomNativeGesture && m_duration > 0 && width() > 0) {
            // The gesture's value is a relative change, so 0.1 means a factor of 1.1. The floor of
            // 0.5 keeps the factor positive: −0.8 gives 0.5 instead of 0.2, and −1.5 cannot turn
            // it negative.
            applyZoom(std::max(1 + g->value(), 0.5), g->position().x());
            return true;
        }
    }
    return QWidget::event(event);
}

void WaveformView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyInitialZoomIfNeeded();
}

void WaveformView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyInitialZoomIfNeeded();
}

void WaveformView::hideEvent(QHideEvent *event)
{
    // A hidden strip must not go on panning and scrubbing from its timer.
    m_edgePan.stop();
    QWidget::hideEvent(event);
}

// --- drawing ---

const WaveformView::EnvelopeCache &WaveformView::envelopes(const WaveformGeometry::Viewport &v, double dpr) const
{
    EnvelopeCache &cache = m_envelopes;
    const QColor accent = Palette::active();
    const int columns = int(std::ceil(v.width * dpr));
    const int rows = int(std::ceil(v.height * dpr));
    // Everything the raster depends on is compared: sample generation, viewport, pixel ratio and
    // accent colour. A new input to the drawing below must be added here and stored below, or a
    // stale image would be shown.
    if (cache.valid && cache.generation == m_samplesGeneration && cache.viewport.duration == v.duration
        && cache.viewport.zoom == v.zoom && cache.viewport.offset == v.offset && cache.viewport.width == v.width
        && cache.viewport.height == v.height && cache.dpr == dpr && cache.accent == accent)
        return cache;
    cache.valid = true;
    cache.generation = m_samplesGeneration;
    cache.viewport = v;
    cache.dpr = dpr;
    cache.accent = accent;
    ++cache.builds;
    if (columns <= 0 || rows <= 0 || m_peaks.isEmpty()) {
        cache.rest = QImage();
        cache.played = QImage();
        return cache;
    }
    // Images of the right pixel size are used again, which saves an allocation per zoom step. They
    // must then be cleared, since the loop below writes nothing where a column has no amplitude.
    if (cache.rest.width() != columns || cache.rest.height() != rows) {
        cache.rest = QImage(columns, rows, QImage::Format_ARGB32_Premultiplied);
        cache.played = QImage(columns, rows, QImage::Format_ARGB32_Premultiplied);
    }
    cache.rest.setDevicePixelRatio(dpr);
    cache.played.setDevicePixelRatio(dpr);
    cache.rest.fill(Qt::transparent);
    cache.played.fill(Qt::transparent);

    WaveformGeometry::columnAmplitudes(m_peaks, v, WaveformGeometry::identityCurve, columns, cache.peakColumns);
    const bool rms = WaveformGeometry::drawsRms(m_peaks, m_rms);
    // Without an RMS core its columns are set to 0: the core then has no height, and the loop
    // needs no second form.
    if (rms)
        WaveformGeometry::columnAmplitudes(m_rms, v, WaveformGeometry::rmsCurve, columns, cache.rmsColumns);
    else
        cache.rmsColumns.assign(size_t(columns), 0.0f);

    // Layers, back to front: the peak shape and the RMS core everywhere, and
    // the stronger pair left of the playhead. The played image holds all
    // four, the other the first two; painting shows each on its side.
    const Premul peak = Premul::of(Palette::withOpacity(accent, 0.1));
    const Premul core = Premul::of(Palette::withOpacity(accent, 0.35));
    const Premul playedPeak = Premul::of(Palette::withOpacity(accent, 0.45));
    const Premul playedCore = Premul::of(accent);
    const auto restColor = [&](float p, float r) { return core.over(peak.over({}, p), r); };
    const auto playedColor = [&](float p, float r) {
        return playedCore.over(playedPeak.over(restColor(p, r), p), r);
    };
    // The full-coverage colours come from the same functions as the blended edge pixels, so inner
    // and edge rows match.
    const QRgb restPeakOnly = restColor(1, 0).pack(), restBoth = restColor(1, 1).pack();
    const QRgb playedPeakOnly = playedColor(1, 0).pack(), playedBoth = playedColor(1, 1).pack();

    const float mid = float(v.height * 0.5 * dpr);
    // With the centre line on a pixel edge, the lower half mirrors the upper.
    const bool mirrored = rows % 2 == 0 && mid == float(rows / 2);
    // bits() detaches a shared image, so the pointers are taken once, after the fills, and nothing
    // else may touch the images until the loop is done.
    uchar *restBits = cache.rest.bits();
    uchar *playedBits = cache.played.bits();
    const qsizetype restStride = cache.rest.bytesPerLine(), playedStride = cache.played.bytesPerLine();
    const auto put = [&](int y, int c, QRgb rest, QRgb played) {
        reinterpret_cast<QRgb *>(restBits + y * restStride)[c] = rest;
        reinterpret_cast<QRgb *>(playedBits + y * playedStride)[c] = played;
    };
    for (int c = 0; c < columns; ++c) {
        const float ap = cache.peakColumns[size_t(c)] * float(dpr);
        const float ar = cache.rmsColumns[size_t(c)] * float(dpr);
        const float reach = std::max(ap, ar);
        if (!(reach > 0))
            continue;
        const float pTop = mid - ap, pBottom = mid + ap, rTop = mid - ar, rBottom = mid + ar;
        // Rows wholly inside the peak shape, and wholly inside or outside the
        // core, take a ready colour; only the edge rows blend by coverage.
        const int peakFull0 = int(std::ceil(pTop)), peakFull1 = int(std::floor(pBottom));
        const int coreFull0 = int(std::ceil(rTop)), coreFull1 = int(std::floor(rBottom));
        const int y0 = std::max(0, int(std::floor(mid - reach)));
        const int y1 = mirrored ? rows / 2 : std::min(rows, int(std::ceil(mid + reach)));
        for (int y = y0; y < y1; ++y) {
            QRgb rest, played;
            const bool peakFull = y >= peakFull0 && y < peakFull1;
            if (peakFull && y >= coreFull0 && y < coreFull1) {
                rest = restBoth;
                played = playedBoth;
            } else if (peakFull && (float(y + 1) <= rTop || float(y) >= rBottom)) {
                rest = restPeakOnly;
                played = playedPeakOnly;
            } else {
                const float p = rowCoverage(y, pTop, pBottom);
                const float r = rowCoverage(y, rTop, rBottom);
                rest = restColor(p, r).pack();
                played = playedColor(p, r).pack();
            }
            put(y, c, rest, played);
            if (mirrored)
                put(rows - 1 - y, c, rest, played);
        }
    }
    return cache;
}

void WaveformView::setStripOpacity(double opacity)
{
    // NaN and infinities cannot be clamped to something meaningful, so they count as fully opaque.
    const double clamped = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    if (clamped == m_stripOpacity)
        return;
    m_stripOpacity = clamped;
    update();
}

void WaveformView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setOpacity(m_stripOpacity);
    paintStrip(p, width(), height());
    // What the next playhead move repaints starts from here, if this paint
    // reached the playhead; otherwise the next move repaints the strip.
    m_paintedPlayheadSpan = playheadSpan();
    if (m_paintedPlayheadSpan) {
        const QRect span(QPoint(int(std::floor(m_paintedPlayheadSpan->first)) - 7, 0),
                         QPoint(int(std::ceil(m_paintedPlayheadSpan->second)) + 7, height() - 1));
        if (!event->region().contains(span.intersected(rect())))
            m_paintedPlayheadSpan.reset();
    }
}

const QImage &WaveformView::cursorImage(double x, double height, double dpr) const
{
    // The cursor moves with every picture; drawn straight onto the strip its
    // smoothed edges make hundreds of spans, which Qt hands out to its worker
    // threads each time. It is drawn once per eighth of a device pixel it can
    // stand at and put down as an image (a copy).
    const double devicePixel = x * dpr;
    // At x = 10.3 and a ratio of 2 the device position is 20.6. With eight phases the fraction 0.6
    // gives phase 4, drawn half a device pixel further right in its image. paintStrip() puts the
    // image down at the whole pixel 20, so the cursor stands at 10.25.
    const int phase = std::clamp(int((devicePixel - std::floor(devicePixel)) * kCursorPhases), 0, kCursorPhases - 1);
    CursorImages &cache = m_cursorImages;
    // The images hold for one height and pixel ratio; a change of either drops all phases, which
    // are then drawn again as they are needed.
    if (cache.height != height || cache.ratio != dpr)
        cache = CursorImages{height, dpr, {}};
    QImage &image = cache.phases[size_t(phase)];
    if (image.isNull()) {
        const double width = 2 * kCursorReach + 1;
        image = QImage(QSize(int(std::ceil(width * dpr)), std::max(1, int(std::ceil(height * dpr)))),
                       QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double at = kCursorReach + double(phase) / kCursorPhases / dpr;
        painter.fillRect(QRectF(at - 2, 0, 4, height), QColor(0, 0, 0, 89));
        painter.fillRect(QRectF(at - 0.75, 0, 1.5, height), Qt::white);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(at - 5, 0, 10, 3), 1.5, 1.5);
    }
    return image;
}

void WaveformView::paintStrip(QPainter &p, double W, double H) const
{
    p.setRenderHint(QPainter::Antialiasing);
    // The strip lies over the playing video and is painted again over every
    // picture: its shade is put down as an image made once per size. Filled
    // as a gradient it is worked out pixel by pixel each time, and Qt hands
    // the lines out to its worker threads.
    const double shadeRatio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    // The size is in device pixels, as QImage::size() reports, so the comparison below is like for
    // like. At least one pixel is kept, because a null image cannot be painted on.
    const QSize shadeSize(std::max(1, int(std::lround(W * shadeRatio))), std::max(1, int(std::lround(H * shadeRatio))));
    if (m_shade.size() != shadeSize || m_shade.devicePixelRatio() != shadeRatio) {
        m_shade = QImage(shadeSize, QImage::Format_ARGB32_Premultiplied);
        m_shade.setDevicePixelRatio(shadeRatio);
        m_shade.fill(Qt::transparent);
        QPainter shade(&m_shade);
        // The gradient runs from the bottom edge up: clear at the bottom, darkest at the top.
        QLinearGradient bg(0, H, 0, 0);
        bg.setColorAt(0, QColor(0, 0, 0, 0));
        bg.setColorAt(1, QColor(0, 0, 0, 166));
        shade.fillRect(QRectF(0, 0, W, H), bg);
    }
    p.drawImage(QPointF(0, 0), m_shade);

    const auto v = viewport(W, H);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withOpacity(QColor(0, 122, 255), 0.6));
    // Painted before the envelope, so the waveform stays visible on top of the bars.
    for (const QRectF &bar : WaveformGeometry::regionBars(m_regions, v))
        p.drawRoundedRect(bar, 2, 2);

    // The envelope is rasterised once per samples, size and viewport; while
    // only the playhead moves, painting is two image copies.
    const double dpr = p.device() ? p.device()->devicePixelRatio() : 1.0;
    const EnvelopeCache &env = envelopes(v, dpr);
    if (!env.rest.isNull()) {
        const double played = WaveformGeometry::playedWidth(progress(), viewOffset(), zoomLevel(), W);
        // The boundary is rounded to a whole device pixel so that the two copies meet without a
        // gap or a blended seam: 33.3 at a ratio of 2 gives 67 pixels, or 33.5 in widget units.
        // Targets are in widget units, source rectangles in image pixels.
        const int split = std::clamp(int(std::lround(played * dpr)), 0, env.rest.width());
        const double splitX = split / dpr;
        if (split > 0)
            p.drawImage(QRectF(0, 0, splitX, H), env.played, QRectF(0, 0, split, env.played.height()));
        if (split < env.rest.width())
            p.drawImage(QRectF(splitX, 0, W - splitX, H), env.rest,
                        QRectF(split, 0, env.rest.width() - split, env.rest.height()));
    }

    if (m_duration > 0 && std::isfinite(m_lastProgressTime)) {
        if (auto x = WaveformGeometry::cursorX(m_lastProgressTime - m_samplesStart, v))
            p.drawImage(QPointF(std::floor(*x * dpr) / dpr - kCursorReach, 0), cursorImage(*x, H, dpr));
    }
    const QString badge = WaveformGeometry::zoomBadgeText(zoomLevel());
    // An empty text means no badge; otherwise it is right-aligned and ends 6 units before the
    // strip's right edge.
    if (!badge.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 179));
        p.drawText(QRectF(W - 44 - 6, 2, 44, 12), Qt::AlignRight | Qt::AlignTop, badge);
    }
}
