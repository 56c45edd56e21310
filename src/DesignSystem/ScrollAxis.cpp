/*
 * Classifies a scroll delta by the magnitudes of its two components, ignoring their signs.
 */
#include "DesignSystem/ScrollAxis.h"

#include <cmath>

namespace ScrollAxis {

Dominant dominant(double dx, double dy, double hysteresis)
{
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    // Comparisons with NaN are false, so without this check a NaN delta would fall through to
    // vertical.
    if (!std::isfinite(ax) || !std::isfinite(ay))
        return Dominant::none;
    if (dx == 0 && dy == 0)
        return Dominant::none;
    if (ax > ay * hysteresis)
        return Dominant::horizontal;
    if (ay > ax * hysteresis)
        return Dominant::vertical;
    if (ax >= ay)
        return Dominant::horizontal;
    return Dominant::vertical;
}

} // namespace ScrollAxis
