#include "Models/Subtitle/SubtitleCueTimeline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <queue>

SubtitleCueTimeline::SubtitleCueTimeline(const std::vector<SubtitleItem> &items)
{
    const int count = int(items.size());
    m_times.reserve(std::size_t(count) * 2);
    for (const SubtitleItem &item : items) {
        m_times.push_back(item.startTime);
        m_times.push_back(item.endTime);
    }
    std::sort(m_times.begin(), m_times.end());
    m_times.erase(std::unique(m_times.begin(), m_times.end()), m_times.end());

    std::vector<int> byStart(std::size_t(count), 0);
    std::iota(byStart.begin(), byStart.end(), 0);
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](int a, int b) { return items[std::size_t(a)].startTime < items[std::size_t(b)].startTime; });

    m_atTime.assign(m_times.size(), -1);
    m_after.assign(m_times.size(), -1);
    // The cues begun so far, smallest list position on top. A cue that has
    // ended is dropped only when it reaches the top: once over, it never
    // becomes current again, so dropping it late changes no answer.
    std::priority_queue<int, std::vector<int>, std::greater<int>> open;
    std::size_t next = 0;
    for (std::size_t j = 0; j < m_times.size(); ++j) {
        const double t = m_times[j];
        while (next < byStart.size() && items[std::size_t(byStart[next])].startTime <= t)
            open.push(byStart[next++]);
        while (!open.empty() && items[std::size_t(open.top())].endTime < t)
            open.pop();
        m_atTime[j] = open.empty() ? -1 : open.top();
        // Between t and the next boundary a cue is current when it started at
        // or before t and ends after t (its end is at the next boundary or later).
        while (!open.empty() && items[std::size_t(open.top())].endTime <= t)
            open.pop();
        m_after[j] = open.empty() ? -1 : open.top();
    }
}

int SubtitleCueTimeline::indexAt(double seconds) const
{
    if (m_times.empty() || std::isnan(seconds))
        return -1;
    const auto it = std::upper_bound(m_times.begin(), m_times.end(), seconds);
    if (it == m_times.begin())
        return -1;
    const std::size_t j = std::size_t(it - m_times.begin()) - 1;
    return m_times[j] == seconds ? m_atTime[j] : m_after[j];
}
