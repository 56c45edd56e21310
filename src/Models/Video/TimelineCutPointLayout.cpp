/*
 * Places cut points on the bar and finds the one under the pointer. ticks() maps times in the
 * visible window to x positions and marks crowded ones; nearestIndex() searches such a list by
 * halving, so it has to be sorted by x.
 */
#include "Models/Video/TimelineCutPointLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TimelineCutPointLayout {

QList<TimelineCutPointTick> ticks(const QList<double> &points, double vs, double vd, double width)
{
    QList<TimelineCutPointTick> out;
    if (!std::isfinite(width) || width <= 0 || !std::isfinite(vd) || vd <= 0 || !std::isfinite(vs)
        || points.isEmpty())
        return out;
    const auto screenX = [&](double p) { return (p - vs) / vd * width; };
    const qsizetype n = points.size();
    for (qsizetype i = 0; i < n; ++i) {
        const double p = points[i];
        if (!std::isfinite(p) || p < vs || p > vs + vd)
            continue;
        const double x = screenX(p);
        // Stays infinite for a point without finite neighbours, which is then not dense.
        double gap = std::numeric_limits<double>::infinity();
        // Neighbours outside the window still crowd a visible tick.
        if (i > 0 && std::isfinite(points[i - 1]))
            gap = std::min(gap, std::abs(x - screenX(points[i - 1])));
        if (i + 1 < n && std::isfinite(points[i + 1]))
            gap = std::min(gap, std::abs(x - screenX(points[i + 1])));
        // The index counts in points, not in the returned list, as skipped points leave gaps.
        out.append({int(i), x, gap < denseGap});
    }
    return out;
}

std::optional<int> nearestIndex(const QList<TimelineCutPointTick> &ticks, double x, double halfWidth)
{
    if (ticks.isEmpty() || !std::isfinite(x) || !(halfWidth >= 0))
        return std::nullopt;
    const auto it = std::lower_bound(ticks.begin(), ticks.end(), x,
                                     [](const TimelineCutPointTick &t, double v) { return t.x < v; });
    const TimelineCutPointTick *best = nullptr;
    if (it != ticks.begin())
        best = &*(it - 1);
    // The strict comparison leaves ties to the left tick: with ticks at 10 and 20, x = 15 picks
    // 10.
    if (it != ticks.end() && (!best || std::abs(it->x - x) < std::abs(best->x - x)))
        best = &*it;
    if (best && std::abs(best->x - x) <= halfWidth)
        return best->index;
    return std::nullopt;
}

} // namespace TimelineCutPointLayout
