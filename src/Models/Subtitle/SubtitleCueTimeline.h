#pragma once

#include "Models/Subtitle/SubtitleItem.h"

#include <vector>

// Answers "which cue is under the playhead" for a fixed list of cues in
// O(log n): the first cue in list order whose start ≤ t ≤ end (both bounds
// inclusive), or -1 in a gap, before the first cue, after the last one and for
// a time that is not a number. Cues may overlap, touch, be out of order or be
// empty; the answer is always the one a walk through the list would give.
//
// Built once per list in O(n log n): the list's distinct start and end times
// cut the time axis into points and open spans between them, and the answer
// for each is worked out by one sweep.
class SubtitleCueTimeline
{
public:
    SubtitleCueTimeline() = default;
    explicit SubtitleCueTimeline(const std::vector<SubtitleItem> &items);

    int indexAt(double seconds) const;
    bool isEmpty() const { return m_times.empty(); }

private:
    std::vector<double> m_times; // distinct boundaries, ascending
    std::vector<int> m_atTime;   // answer exactly at m_times[j]
    std::vector<int> m_after;    // answer strictly between m_times[j] and m_times[j + 1]
};
