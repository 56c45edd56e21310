#include "Models/Segment/SegmentPauseRule.h"

#include <algorithm>
#include <cmath>

namespace SegmentPauseRule {

namespace {
// Reports come about ten times a second; one late report must not turn a
// crossing into a jump, hence a report period of slack and a quarter more.
constexpr double reportSlackSeconds = 0.25;
constexpr double reachMargin = 1.25;

double finiteOrZero(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}
} // namespace

double playbackReach(double speed, double secondsBetweenReports)
{
    const double reach = finiteOrZero(speed) * (finiteOrZero(secondsBetweenReports) + reportSlackSeconds) * reachMargin;
    return std::isfinite(reach) ? std::max(jumpThreshold, reach) : jumpThreshold;
}

std::optional<double> stopPoint(double previous, double current, const QList<double> &cutPoints, double reach)
{
    if (!std::isfinite(previous) || !std::isfinite(current))
        return std::nullopt;
    if (!(reach >= jumpThreshold))
        reach = jumpThreshold;
    const double step = current - previous;
    if (step > 0 && step < reach) {
        for (double cut : cutPoints) {
            if (cut > previous && cut <= current)
                return cut;
        }
        return std::nullopt;
    }
    if (std::abs(step) >= reach) {
        for (double cut : cutPoints) {
            if (std::abs(cut - current) < landingTolerance)
                return cut;
        }
    }
    return std::nullopt;
}

} // namespace SegmentPauseRule
