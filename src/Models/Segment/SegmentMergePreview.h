#pragma once

// The merge a seam previews while the pointer rests on one of its two
// buttons: keep the segment above (the one below joins it, direction +1) or
// keep the segment below (the one above joins it, direction -1).
enum class SegmentMergePreview { keepUpper, keepLower };

// The part a row plays in the merge being previewed.
enum class SegmentMergeRole { keep, absorb };
