#pragma once

#include "Models/Segment/SegmentMergePreview.h"

#include <optional>

// The seam under the pointer (the cut point between segments `seamIndex` and
// `seamIndex + 1`) and the merge it previews, if any.
struct SegmentSeamInteraction {
    int seamIndex = 0;
    std::optional<SegmentMergePreview> preview;

    friend bool operator==(const SegmentSeamInteraction &, const SegmentSeamInteraction &) = default;
};
