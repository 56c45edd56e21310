#include "Models/Export/FrameSpan.h"

#include <cmath>

namespace FrameSpan {

bool holdsAFrame(double start, double end, double frameRate)
{
    const double length = end - start;
    if (!std::isfinite(length) || length <= 0)
        return false;
    if (!std::isfinite(frameRate) || frameRate <= 0)
        return true;
    // A segment of exactly one frame's length (0.04 s at 25 fps) holds it;
    // the margin absorbs the rounding of cut times.
    return length >= 1.0 / frameRate - 1e-6;
}

} // namespace FrameSpan
