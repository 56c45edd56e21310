#include "Stores/Segment/SegmentLocator.h"

#include "Foundation/TimeUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool SegmentLocator::isSorted(const QList<double> &values)
{
    return std::is_sorted(values.cbegin(), values.cend());
}

QList<CutSegment> SegmentLocator::cutSegments(const QList<double> &cutPoints, double duration)
{
    QList<CutSegment> out;
    if (!(duration > 0))
        return out;
    QList<double> cuts = cutPoints;
    if (!isSorted(cuts))
        std::sort(cuts.begin(), cuts.end());
    out.reserve(cuts.size() + 1);
    double start = 0;
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        out.append(CutSegment{int(i), start, cuts[i], cuts[i] - start});
        start = cuts[i];
    }
    out.append(CutSegment{int(cuts.size()), start, duration, duration - start});
    return out;
}

int SegmentLocator::activeSegmentIndex(const QList<double> &cuts, double duration, double time)
{
    if (!(duration > 0))
        return -1;
    const double t = std::max(std::min(time, duration), 0.0);

    // Segment bounds without building the whole segment list: this runs on
    // every playhead change, with thousands of cuts in long videos. Every
    // writer keeps the cut points sorted (a loaded file is sorted at load).
    const qsizetype last = cuts.size();
    auto startOf = [&](qsizetype i) { return i == 0 ? 0.0 : cuts[i - 1]; };
    auto endOf = [&](qsizetype i) { return i == last ? duration : cuts[i]; };

    // A segment that ends at or before the playhead never holds it once all
    // three numbers are cut to the same precision (truncation keeps order), so
    // the first candidate is the segment the playhead lies in. Truncation moves
    // a number by less than 1, so no segment starting 1 s or more after the
    // playhead can hold it either.
    const qsizetype first = std::upper_bound(cuts.cbegin(), cuts.cend(), t) - cuts.cbegin();
    for (qsizetype i = first; i <= last; ++i) {
        const double start = startOf(i);
        const double end = endOf(i);
        if (start - t >= 1.0)
            break;
        // Compared at the precision of the coarsest of the three numbers, so
        // that a playhead resting a hair before or after a cut falls into the
        // segment the user sees.
        const int d = std::min({TimeUtils::getDecimalPlaces(start), TimeUtils::getDecimalPlaces(end),
                                TimeUtils::getDecimalPlaces(t)});
        const double T = TimeUtils::truncateTime(t, d);
        const double S = TimeUtils::truncateTime(start, d);
        const double E = TimeUtils::truncateTime(end, d);
        const bool holds = S <= T && (i == last ? E >= T : E > T);
        if (holds)
            return int(i);
    }
    return -1;
}

int SegmentLocator::cutPointWithin(QList<double> cuts, double time, double distance)
{
    if (!isSorted(cuts))
        std::sort(cuts.begin(), cuts.end());
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        if (std::abs(cuts[i] - time) < distance)
            return int(i);
    }
    return -1;
}

int SegmentLocator::nearestCutPointIndex(const QList<double> &cutPoints, double time)
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < cutPoints.size(); ++i) {
        const double d = std::abs(cutPoints[i] - time);
        if (best < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

std::pair<double, double> SegmentLocator::neighbourBounds(const QList<double> &cutPoints, int index)
{
    const double lower = index >= 1 ? cutPoints[index - 1] : -std::numeric_limits<double>::infinity();
    const double upper =
        index + 1 < cutPoints.size() ? cutPoints[index + 1] : std::numeric_limits<double>::infinity();
    return {lower, upper};
}
