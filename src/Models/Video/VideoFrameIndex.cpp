/*
 * Answers frame and keyframe queries by binary search over two lists that the constructor sorts,
 * which the lookups depend on. frameAt holds the matching rule, and snapped, nextAfter,
 * previousBefore and count build on it, while nearest compares plain distances.
 */
#include "Models/Video/VideoFrameIndex.h"

#include <algorithm>
#include <cmath>

namespace {

void sortOnce(QList<double> &times)
{
    // NaN has no place in an ordering, so it must go before std::sort runs.
    times.removeIf([](double time) { return !std::isfinite(time); });
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
}

} // namespace

VideoFrameIndex::VideoFrameIndex(QList<double> times, std::optional<Jump> jump, double seekPreroll,
                                 QList<double> keyframes)
    : m_times(std::move(times)), m_jump(jump), m_seekPreroll(seekPreroll), m_keyframes(std::move(keyframes))
{
    sortOnce(m_times);
    sortOnce(m_keyframes);
}

std::optional<double> VideoFrameIndex::keyframeAtOrBefore(double seconds) const
{
    // Searching past the allowance and stepping back lets 1.9995 find a keyframe at 2.
    const auto after = std::upper_bound(m_keyframes.cbegin(), m_keyframes.cend(), seconds + allowance);
    if (after == m_keyframes.cbegin())
        return std::nullopt;
    return *std::prev(after);
}

qsizetype VideoFrameIndex::frameAt(double seconds) const
{
    return std::lower_bound(m_times.cbegin(), m_times.cend(), seconds - allowance) - m_times.cbegin();
}

double VideoFrameIndex::snapped(double seconds) const
{
    if (m_times.isEmpty())
        return seconds;
    // With frames at 0, 0.04 and 0.08, 0.0405 gives 0.04 but 0.05 gives 0.08.
    return m_times.at(std::min(frameAt(seconds), m_times.size() - 1));
}

double VideoFrameIndex::nearest(double seconds) const
{
    if (m_times.isEmpty())
        return seconds;
    const auto after = std::lower_bound(m_times.cbegin(), m_times.cend(), seconds);
    if (after == m_times.cend())
        return m_times.last();
    if (after == m_times.cbegin())
        return *after;
    const double before = *std::prev(after);
    // A tie goes to the earlier frame.
    return seconds - before <= *after - seconds ? before : *after;
}

std::optional<double> VideoFrameIndex::nextAfter(double seconds) const
{
    const qsizetype next = frameAt(seconds) + 1;
    if (next < m_times.size())
        return m_times.at(next);
    return std::nullopt;
}

std::optional<double> VideoFrameIndex::previousBefore(double seconds) const
{
    // Past the end frameAt gives size(), so the answer is then the last frame.
    const qsizetype at = frameAt(seconds);
    if (at == 0)
        return std::nullopt;
    return m_times.at(at - 1);
}

qsizetype VideoFrameIndex::count(double start, double end) const
{
    // A reversed range counts as 0.
    return std::max<qsizetype>(0, frameAt(end) - frameAt(start));
}
