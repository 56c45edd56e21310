#pragma once

#include "Models/Segment/CutSegment.h"

#include <vector>

// One section of the subtitle list: a segment between cut points and the cues
// listed under it, as positions in the display list, in document order.
struct SubtitleGroup {
    CutSegment segment;
    int segmentIndex = 0;
    std::vector<int> items;

    bool operator==(const SubtitleGroup &) const = default;
};
