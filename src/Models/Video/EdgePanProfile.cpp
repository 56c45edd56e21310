/*
 * Turns a drag position into the share of a window to pan in one tick: `visibleFraction` takes the
 * result of `depth` and divides the time step by the pace from `secondsPerViewport`.
 */
#include "Models/Video/EdgePanProfile.h"

#include <algorithm>
#include <cmath>

double EdgePanProfile::depth(double x, double width) const
{
    if (!std::isfinite(x) || !std::isfinite(width) || width <= 0)
        return 0;
    const double zone = std::min(edgeZoneFraction * width, maxEdgeZone);
    if (!(zone > 0))
        return 0;
    double d = 0;
    if (x <= zone)
        d = 1 - x / zone;
    else if (x >= width - zone)
        d = 1 - (width - x) / zone;
    return std::clamp(d, 0.0, 1.0);
}

double EdgePanProfile::secondsPerViewport(double zoom) const
{
    if (!std::isfinite(zoom))
        return secondsPerViewportAtMinZoom;
    if (maxZoom > 1) {
        const double t = std::clamp((zoom - 1) / (maxZoom - 1), 0.0, 1.0);
        // Timeline values at zoom 10.5 give t = 0.5 and 7.25 seconds per window.
        return secondsPerViewportAtMinZoom + (secondsPerViewportAtMaxZoom - secondsPerViewportAtMinZoom) * t;
    }
    return secondsPerViewportAtMinZoom;
}

double EdgePanProfile::visibleFraction(double depth, double deltaTime, double zoom) const
{
    if (!std::isfinite(depth) || depth <= 0 || !std::isfinite(deltaTime) || deltaTime <= 0)
        return 0;
    const double dt = std::min(deltaTime, 0.05);
    const double seconds = secondsPerViewport(zoom);
    if (!(seconds > 0))
        return 0;
    // Depth 0.5 with exponent 2 pans at a quarter of full speed; exponents below 1 count as 1.
    return dt / seconds * std::pow(std::min(depth, 1.0), std::max(depthExponent, 1.0));
}
