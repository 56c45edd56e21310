/*
 * Turns typed time text into positions and finds the segment under a point. Stepping converts the
 * parsed text to whole centiseconds, lets TimeCodeSegments do the carrying, then applies the
 * limits and returns seconds. The geometry functions need only the character edges, since the
 * segments sit at fixed character positions.
 */
#include "Models/Video/TimeFieldLogic.h"

#include "Foundation/TimeUtils.h"
#include "Models/Video/TimeCodeSegments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace TimeFieldLogic {

namespace {

// A limit in whole centiseconds; a limit that is not a positive number allows
// nothing but 0, one beyond the counters allows everything.
std::int64_t limitCentiseconds(double max)
{
    if (!(max > 0))
        return 0;
    // Compared as a double first, so a huge or infinite max never reaches llround().
    if (max * 100 >= double(TimeCodeSegments::maxTotalCentiseconds))
        return TimeCodeSegments::maxTotalCentiseconds;
    return std::llround(max * 100);
}

} // namespace

std::optional<double> committedTime(const QString &text, double max)
{
    const auto t = TimeUtils::parseTime(text);
    // The negated comparisons also turn away a NaN time or max.
    if (!t || !(*t >= 0) || !(*t <= max))
        return std::nullopt;
    return *t;
}

std::optional<double> steppedTime(const QString &text, int segment, int delta, double max)
{
    if (segment < 0 || segment >= segmentCount)
        return std::nullopt;
    const auto parsed = TimeUtils::parseTime(text);
    if (!parsed || !std::isfinite(*parsed) || *parsed < 0)
        return std::nullopt;
    const std::int64_t current = std::llround(*parsed * 100);
    // Stepping the seconds of 00:00:09.50 up with max 10 gives 1050 against a limit of 1000, so
    // the result is 10.0 rather than a refusal.
    const std::int64_t next = std::min({limitCentiseconds(max), TimeCodeSegments::stepped(current, segment, delta),
                                        TimeCodeSegments::maxTotalCentiseconds});
    return double(std::max<std::int64_t>(0, next)) / 100.0;
}

int neighbourSegment(int segment, bool forward)
{
    const int s = std::clamp(segment, 0, segmentCount - 1);
    // Adding 3 modulo 4 steps back by one without going negative: 0 becomes 3.
    return (s + (forward ? 1 : segmentCount - 1)) % segmentCount;
}

std::optional<int> segmentAt(double x, double textLeft, const QList<double> &edges)
{
    if (edges.size() < 2 || !std::isfinite(x) || !std::isfinite(textLeft) || !(edges.last() > 0))
        return std::nullopt;
    const double local = x - textLeft;
    if (local < -0.5 * (edges[1] - edges[0]))
        return std::nullopt;
    // The boundary nearest to the point; on a tie the right one, as rounding
    // half away from zero would give for evenly spaced characters.
    const auto it = std::lower_bound(edges.cbegin(), edges.cend(), local);
    // With edges 0, 10, 20 and local 12 the search finds column 2, and as 10 is nearer, column 1
    // is taken; local 15 is a tie and stays at 2.
    qsizetype column = it - edges.cbegin();
    if (column >= edges.size())
        column = edges.size() - 1;
    else if (column > 0 && local - edges[column - 1] < edges[column] - local)
        column -= 1;
    return TimeCodeSegments::segmentAt(int(column));
}

std::optional<Span> segmentSpan(int segment, double textLeft, const QList<double> &edges)
{
    if (segment < 0 || segment >= segmentCount || !std::isfinite(textLeft))
        return std::nullopt;
    const int start = TimeCodeSegments::segmentStarts[segment];
    // The right edge of the second character is read at start + 2, so the hundredths, starting at
    // 9, need 12 edges.
    if (edges.size() < start + 3)
        return std::nullopt;
    const double width = edges[start + 2] - edges[start];
    if (!(width > 0))
        return std::nullopt;
    return Span{textLeft + edges[start], width};
}

} // namespace TimeFieldLogic
