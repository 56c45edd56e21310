/*
 * Lowercases cue texts and speakers once, so that each keyword search is a plain substring test,
 * and sorts the matching cues into cut segments. The usual path is constructor, then matches(),
 * whose indices go to group(), whose groups cueCount() adds up. Cues travel as positions in the
 * item list, so group() needs the same items in the same order as the index was built from; it
 * does not check the positions.
 */
#include "Models/Subtitle/SubtitleSearchIndex.h"

#include "Models/Subtitle/SubtitleLineBreaker.h"

#include <algorithm>
#include <numeric>

SubtitleSearchIndex::SubtitleSearchIndex(const std::vector<SubtitleItem> &items)
{
    m_texts.reserve(items.size());
    m_oneLine.reserve(items.size());
    m_speakers.reserve(items.size());
    for (const SubtitleItem &item : items) {
        m_texts.push_back(item.text.toLower());
        // Kept only for texts with a line feed, so a phrase split by a line break is still found:
        // "Hello\nworld" is stored here as "hello world". An empty entry makes matches() skip this
        // test.
        m_oneLine.push_back(item.text.contains(QLatin1Char('\n')) ? SubtitleLineBreaker::oneLine(m_texts.back())
                                                                   : QString());
        m_speakers.push_back(item.speaker ? item.speaker->toLower() : QString());
    }
}

QString SubtitleSearchIndex::normalizedKeyword(const QString &keyword)
{
    qsizetype begin = 0;
    qsizetype end = keyword.size();
    // Only spaces and tabs at the ends are dropped; white space inside the keyword must match as
    // typed.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(keyword[begin]))
        ++begin;
    while (end > begin && blank(keyword[end - 1]))
        --end;
    return keyword.mid(begin, end - begin).toLower();
}

std::vector<int> SubtitleSearchIndex::matches(const QString &keyword) const
{
    const QString needle = normalizedKeyword(keyword);
    std::vector<int> result;
    // A blank keyword selects every cue, as the positions 0 to size - 1.
    if (needle.isEmpty()) {
        result.resize(m_texts.size());
        std::iota(result.begin(), result.end(), 0);
        return result;
    }
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        if (m_texts[i].contains(needle) || (!m_oneLine[i].isEmpty() && m_oneLine[i].contains(needle))
            || (!m_speakers[i].isEmpty() && m_speakers[i].contains(needle)))
            result.push_back(int(i));
    }
    return result;
}

namespace {

// Segments from cut points lie in order, one after the other; only then may a
// cue's segment be found by binary search.
bool inOrderWithoutOverlap(const QList<CutSegment> &segments)
{
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Written as a negation so that a NaN bound also fails and sends group() to the full scan.
        if (!(segments[i].start <= segments[i].end))
            return false;
        if (i > 0 && segments[i - 1].end > segments[i].start)
            return false;
    }
    return true;
}

} // namespace

std::vector<SubtitleGroup> SubtitleSearchIndex::group(const std::vector<SubtitleItem> &items,
                                                      const std::vector<int> &matched,
                                                      const QList<CutSegment> &segments, bool onlyActiveSegment,
                                                      int activeSegmentIndex)
{
    std::vector<SubtitleGroup> groups;
    if (segments.isEmpty())
        return groups;
    if (onlyActiveSegment) {
        if (activeSegmentIndex < 0 || activeSegmentIndex >= segments.size())
            return groups;
        // Here a cue belongs by overlaps(), whereas the grouping over all segments below goes by
        // start time alone.
        SubtitleGroup g{segments[activeSegmentIndex], activeSegmentIndex, {}};
        for (int i : matched)
            if (items[std::size_t(i)].overlaps(g.segment))
                g.items.push_back(i);
        if (!g.items.empty())
            groups.push_back(std::move(g));
        return groups;
    }

    std::vector<std::vector<int>> buckets(std::size_t(segments.size()));
    if (inOrderWithoutOverlap(segments)) {
        std::vector<double> starts;
        starts.reserve(std::size_t(segments.size()));
        for (const CutSegment &s : segments)
            starts.push_back(s.start);
        for (int i : matched) {
            const double t = items[std::size_t(i)].startTime;
            const auto it = std::upper_bound(starts.begin(), starts.end(), t);
            // The cue starts before the first segment, so it joins no group.
            if (it == starts.begin())
                continue;
            // The last segment starting at or before t. With segments 0-5, 5-5 and 5-10 and t = 5,
            // k is 2; the walk back reaches 1, whose empty span holds nothing, and the cue lands
            // in 2.
            const std::size_t k = std::size_t(it - starts.begin()) - 1;
            // Empty segments share their start with the next one: the cue
            // belongs to the first segment whose half-open span holds it.
            std::size_t s = k;
            while (s > 0 && segments[qsizetype(s - 1)].start == starts[k])
                --s;
            for (; s <= k; ++s) {
                if (t >= segments[qsizetype(s)].start && t < segments[qsizetype(s)].end) {
                    buckets[s].push_back(i);
                    break;
                }
            }
        }
    } else {
        // With overlapping segments a cue goes into each one that holds its start.
        for (qsizetype s = 0; s < segments.size(); ++s)
            for (int i : matched) {
                const double t = items[std::size_t(i)].startTime;
                if (t >= segments[s].start && t < segments[s].end)
                    buckets[std::size_t(s)].push_back(i);
            }
    }
    // Segments without cues are left out, but each group keeps its segment's original index.
    for (qsizetype s = 0; s < segments.size(); ++s)
        if (!buckets[std::size_t(s)].empty())
            groups.push_back(SubtitleGroup{segments[s], int(s), std::move(buckets[std::size_t(s)])});
    return groups;
}

// A cue listed in two groups counts twice.
int SubtitleSearchIndex::cueCount(const std::vector<SubtitleGroup> &groups)
{
    int n = 0;
    for (const SubtitleGroup &g : groups)
        n += int(g.items.size());
    return n;
}
