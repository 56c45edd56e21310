/*
 * Keeps the zoom and offset of one strip and funnels their changes through set(), which returns a
 * Change telling the caller what moved. zoomAround() and panBy() also tell the follow governor
 * that the window was moved by hand, and wheel() only picks between those two. follow() runs the
 * other way: it asks the governor for a move and applies it without such a note. startNewVideo(),
 * noteLoadingChanged() and applyInitialZoom() share two flags that decide when the initial zoom
 * may run.
 */
#include "Models/Video/StripViewport.h"

#include "Models/Video/TimelineViewport.h"

#include <algorithm>
#include <cmath>

StripViewport::StripViewport(Limits limits) : m_limits(limits)
{
}

StripViewport::Change StripViewport::unchanged() const
{
    Change change;
    change.wasZoomed = change.isZoomed = isZoomed();
    return change;
}

StripViewport::Change StripViewport::set(double zoom, double offset)
{
    // Taken before the members are written, so wasZoomed holds the earlier state.
    Change change = unchanged();
    // Refused before anything is stored. Finite values are stored as given, without clamping, so
    // callers pass a zoom and offset already in range.
    if (!std::isfinite(zoom) || !std::isfinite(offset))
        return change;
    change.zoom = zoom != m_zoom;
    change.offset = offset != m_offset;
    m_zoom = zoom;
    m_offset = offset;
    change.isZoomed = isZoomed();
    return change;
}

StripViewport::Change StripViewport::zoomAround(double factor, double pointerRatio, MonotonicClock::Instant now)
{
    // Works on copies so that set() can still compare the result with the stored values.
    double z = m_zoom, o = m_offset;
    if (!TimelineViewport::zoomed(z, o, factor, TimelineViewport::clampRatio(pointerRatio), m_limits.maxZoom))
        return unchanged();
    const Change change = set(z, o);
    m_governor.noteManualViewportChange(now);
    return change;
}

StripViewport::Change StripViewport::panBy(double windowFraction, MonotonicClock::Instant now)
{
    if (!isZoomed() || !std::isfinite(windowFraction))
        return unchanged();
    const double next = TimelineViewport::panned(m_offset, m_zoom, windowFraction);
    // Written as a negated comparison so that a NaN also counts as no move.
    if (!(std::abs(next - m_offset) > TimelineViewport::epsilon))
        return unchanged();
    const Change change = set(m_zoom, next);
    m_governor.noteManualViewportChange(now);
    return change;
}

StripViewport::Change StripViewport::wheel(const WheelInput &in, MonotonicClock::Instant now)
{
    if (!(in.width > 0))
        return unchanged();
    if (in.zoomModifier) {
        // Only the sign of the delta counts: a large one still zooms by a single factor.
        if (in.zoomDelta > 0)
            return zoomAround(m_limits.wheelZoomFactor, in.pointerX / in.width, now);
        if (in.zoomDelta < 0)
            return zoomAround(1 / m_limits.wheelZoomFactor, in.pointerX / in.width, now);
        return unchanged();
    }
    if (!isZoomed())
        return unchanged();
    const double delta = in.panDelta;
    if (!std::isfinite(delta) || delta == 0)
        return unchanged();
    // A negative fraction moves toward the start. A trackpad delta of 50 on a strip 500 wide gives
    // -0.1, the same as one wheel notch away from the user.
    const double fraction = in.precise ? -delta / in.width : (delta > 0 ? -0.1 : 0.1);
    return panBy(fraction, now);
}

StripViewport::FollowMove StripViewport::follow(double progress, MonotonicClock::Instant now)
{
    FollowMove move;
    move.change = unchanged();
    if (!isZoomed())
        return move;
    const auto action = m_governor.action(progress, m_offset, m_zoom, now);
    double next = m_offset;
    switch (action.kind) {
    case FollowGovernor::Action::Kind::keep: next = TimelineViewport::keeping(progress, action.value, m_zoom); break;
    case FollowGovernor::Action::Kind::center:
        next = TimelineViewport::centered(m_offset, m_zoom, action.value);
        // Set even when the window is already centred, so a recenter can come with an empty
        // change.
        move.recenter = true;
        break;
    case FollowGovernor::Action::Kind::none: return move;
    }
    if (std::abs(next - m_offset) > TimelineViewport::epsilon)
        move.change = set(m_zoom, next);
    return move;
}

bool StripViewport::reachesEdge(double dragX, double width) const
{
    return isZoomed() && width > 0 && m_limits.edgePan.depth(dragX, width) > 0;
}

StripViewport::Change StripViewport::edgePanStep(double dragX, double width, double deltaTime)
{
    const double depth = m_limits.edgePan.depth(dragX, width);
    const double fraction = m_limits.edgePan.visibleFraction(depth, deltaTime, m_zoom);
    if (!isZoomed() || !(width > 0) || !(fraction > 0))
        return unchanged();
    // The exact middle counts as the right half: at width 400, x = 199 pans toward the start and x
    // = 200 toward the end.
    const double side = dragX < 0.5 * width ? -1 : 1;
    const double next = TimelineViewport::panned(m_offset, m_zoom, fraction * side);
    if (!(std::abs(next - m_offset) > TimelineViewport::epsilon))
        return unchanged();
    return set(m_zoom, next);
}

StripViewport::Change StripViewport::startNewVideo()
{
    m_initialZoomApplied = false;
    m_awaitingLoadEnd = true;
    return set(1, 0);
}

void StripViewport::noteLoadingChanged(bool loading)
{
    if (!loading)
        m_awaitingLoadEnd = false;
}

StripViewport::Change StripViewport::applyInitialZoom(bool loading, double duration, double width,
                                                      std::optional<double> (*initialZoom)(double, double))
{
    if (m_initialZoomApplied || m_awaitingLoadEnd || loading || !(duration > 0) || !std::isfinite(duration)
        || !(width > 0) || !initialZoom)
        return unchanged();
    // Marked before the callback is asked, so an answer of none also uses up this video's one run.
    m_initialZoomApplied = true;
    if (const auto z = initialZoom(duration, width))
        return set(*z, 0);
    return unchanged();
}

bool StripViewport::notePlaybackStateChanged(bool playing, MonotonicClock::Instant now)
{
    m_governor.notePlaybackStateChanged(playing, now);
    // Only a start of playback asks for a follow decision; a pause is noted and nothing more.
    return playing;
}

bool StripViewport::noteExplicitSeek(MonotonicClock::Instant now)
{
    m_governor.noteExplicitSeek(now);
    return true;
}
