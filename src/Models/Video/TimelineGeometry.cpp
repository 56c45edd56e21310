/*
 * Computes the bar's zoom steps, converts between pointer positions and times, and sizes and
 * places the preview card. The functions keep no state: the caller passes in the visible window as
 * a start and a duration, and an empty optional tells it to change or show nothing.
 */
#include "Models/Video/TimelineGeometry.h"

#include "Foundation/TimeUtils.h"

#include <algorithm>
#include <cmath>

namespace TimelineGeometry {

std::optional<double> initialZoom(double duration, double width)
{
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(width) || width <= 0)
        return std::nullopt;
    // 600 seconds on a bar 1000 wide gives 600 / 100 = 6.
    const double z = std::clamp(duration / (width * 0.1), 1.0, maxZoom);
    if (z > 1)
        return z;
    return std::nullopt;
}

std::optional<double> steppedZoom(double zoom, double factor, double duration)
{
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(factor) || factor <= 0
        || !std::isfinite(zoom))
        return std::nullopt;
    const double z = std::clamp(factor * zoom, 1.0, maxZoom);
    // At a limit the clamp returns the old zoom, for instance when stepping in at 20, and no
    // change is reported.
    if (z == zoom)
        return std::nullopt;
    return z;
}

double playheadProgress(double currentTime, double vs, double vd)
{
    if (!(vd > 0) || !std::isfinite(currentTime) || !std::isfinite(vs))
        return 0;
    return std::clamp((currentTime - vs) / vd, 0.0, 1.0);
}

std::optional<double> hoverTime(double x, double width, double vs, double vd, double duration)
{
    if (!(width > 0) || !(vd > 0) || !std::isfinite(x))
        return std::nullopt;
    const double t = vs + vd * std::clamp(x / width, 0.0, 1.0);
    return std::clamp(t, 0.0, std::max(duration, 0.0));
}

std::optional<double> dragSeekTime(double x, double width, double vs, double vd, double duration,
                                   std::optional<double> frameRate)
{
    if (!(width > 0) || !(vd > 0) || !std::isfinite(x) || !std::isfinite(vs))
        return std::nullopt;
    double t = vs + vd * std::clamp(x / width, 0.0, 1.0);
    if (frameRate && *frameRate > 0) {
        const double fd = TimeUtils::calculateFrameDuration(*frameRate);
        if (fd > 0)
            t = TimeUtils::truncateTime(std::round(t / fd) * fd, 6);
    }
    // Clamped after snapping, because rounding can pass the end: with frames of 0.04 s and a
    // duration of 1.07, a drag to the end snaps to 1.08 and comes back to 1.07.
    return std::clamp(t, 0.0, std::max(duration, 0.0));
}

double displayAspectRatio(int width, int height, int fileRotation, int playerRotation)
{
    if (width <= 0 || height <= 0)
        return 16.0 / 9.0;
    double w = width, h = height;
    // A total of 90 or 270 lays the picture on its side; 180 keeps its shape.
    if ((fileRotation + playerRotation) % 180 == 90)
        std::swap(w, h);
    return w / h;
}

double previewCardWidth(double aspect)
{
    return aspect * previewHeight + 12;
}

double previewCardCenterX(double anchorX, double barWidth, double cardWidth)
{
    const double half = cardWidth / 2;
    // Keeps the card inside the bar: width 100 on a bar of 400 with the anchor at 390 gives 350. A
    // card wider than the bar starts at its left end.
    return std::min(std::max(anchorX, half), std::max(half, barWidth - half));
}

} // namespace TimelineGeometry
