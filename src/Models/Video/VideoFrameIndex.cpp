#include "Models/Video/VideoFrameIndex.h"

#include <algorithm>
#include <cmath>

VideoFrameIndex::VideoFrameIndex(QList<double> times, std::optional<Jump> jump)
    : m_times(std::move(times)), m_jump(jump)
{
    m_times.removeIf([](double time) { return !std::isfinite(time); });
    std::sort(m_times.begin(), m_times.end());
    m_times.erase(std::unique(m_times.begin(), m_times.end()), m_times.end());
}

qsizetype VideoFrameIndex::frameAt(double seconds) const
{
    return std::lower_bound(m_times.cbegin(), m_times.cend(), seconds - allowance) - m_times.cbegin();
}

double VideoFrameIndex::snapped(double seconds) const
{
    if (m_times.isEmpty())
        return seconds;
    return m_times.at(std::min(frameAt(seconds), m_times.size() - 1));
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
    const qsizetype at = frameAt(seconds);
    if (at == 0)
        return std::nullopt;
    return m_times.at(at - 1);
}

qsizetype VideoFrameIndex::count(double start, double end) const
{
    return std::max<qsizetype>(0, frameAt(end) - frameAt(start));
}

double VideoFrameIndex::commandTime(double seconds) const
{
    const qsizetype frame = frameAt(seconds);
    if (frame >= m_times.size())
        return seconds;
    return std::max(0.0, m_times.at(frame) - allowance);
}
