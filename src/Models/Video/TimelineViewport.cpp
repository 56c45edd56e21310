/*
 * Maps between positions on a time axis and positions in a zoomed window, both as fractions. The
 * functions that move or zoom the window finish through clampOffset or fall back to offset 0, so
 * the window stays on the axis. zoomed combines the others and is the one that writes to its
 * arguments.
 */
#include "Models/Video/TimelineViewport.h"

#include <algorithm>
#include <cmath>

namespace TimelineViewport {

double clampRatio(double ratio)
{
    if (!std::isfinite(ratio) || ratio <= 0)
        return 0;
    return std::min(ratio, 1.0);
}

// At zoom 4 the window shows a quarter of the axis, so its left edge can go no further than 0.75.
double maxOffset(double zoom)
{
    if (!std::isfinite(zoom))
        return 0;
    return std::max(0.0, 1.0 - 1.0 / std::max(zoom, 1.0));
}

double clampOffset(double offset, double zoom)
{
    if (!std::isfinite(offset))
        return 0;
    return std::min(maxOffset(zoom), std::max(offset, 0.0));
}

double visibleFraction(double zoom)
{
    return zoom >= 1 ? 1.0 / zoom : 1.0;
}

double visibleDuration(double duration, double zoom)
{
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(zoom))
        return 0;
    return duration / std::max(zoom, 1.0);
}

double visibleStart(double duration, double offset)
{
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(offset))
        return 0;
    return duration * offset;
}

double playheadInView(double progress, double offset, double zoom)
{
    // A non-finite input answers 0 so that no follow rule (85 %) can fire on it.
    if (!std::isfinite(progress) || !std::isfinite(offset) || !std::isfinite(zoom))
        return 0;
    return zoom >= 1 ? (progress - offset) * zoom : progress - offset;
}

double anchor(double offset, double zoom, double pointerRatio)
{
    if (!std::isfinite(offset) || !std::isfinite(zoom))
        return 0;
    return offset + clampRatio(pointerRatio) / std::max(zoom, 1.0);
}

// The fraction is of the visible window, not of the axis: at zoom 4, 0.5 moves the offset by
// 0.125.
double panned(double offset, double zoom, double fraction)
{
    if (!std::isfinite(fraction))
        return clampOffset(offset, zoom);
    // The negated comparison also catches a NaN zoom.
    if (!(zoom > unzoomedLimit))
        return 0;
    return clampOffset(offset + fraction / zoom, zoom);
}

double keeping(double progress, double ratio, double zoom)
{
    if (!std::isfinite(progress) || !(zoom > unzoomedLimit))
        return 0;
    return clampOffset(progress - clampRatio(ratio) / zoom, zoom);
}

double centered(double /*offset*/, double zoom, double ratio)
{
    if (!(zoom > unzoomedLimit))
        return 0;
    return clampOffset(clampRatio(ratio) - 0.5 / zoom, zoom);
}

bool zoomed(double &zoom, double &offset, double factor, double pointerRatio, double maxZoom)
{
    if (!std::isfinite(zoom) || !std::isfinite(offset) || !std::isfinite(factor) || factor <= 0)
        return false;
    const double r = clampRatio(pointerRatio);
    const double current = std::max(zoom, 1.0);
    // std::clamp needs its upper bound to be no lower than 1; a limit that is not finite counts as
    // 1.
    const double upper = std::isfinite(maxZoom) ? std::max(maxZoom, 1.0) : 1.0;
    const double target = std::clamp(factor * current, 1.0, upper);
    if (std::abs(target - current) <= epsilon)
        return false;
    if (target <= unzoomedLimit) {
        if (std::abs(zoom - 1) <= epsilon && std::abs(offset) <= epsilon)
            return false;
        zoom = 1;
        offset = 0;
        return true;
    }
    // With offset 0.25, zoom 2, factor 2 and the pointer at 0.5, the position is 0.5 and the new
    // offset 0.5 - 0.5 / 4 = 0.375.
    const double position = anchor(offset, current, r);
    offset = clampOffset(position - r / target, target);
    zoom = target;
    return true;
}

} // namespace TimelineViewport
