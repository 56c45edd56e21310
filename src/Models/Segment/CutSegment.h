#pragma once

// One segment's time span, derived from the cut points and the video's
// duration; never stored.
struct CutSegment {
    int id = 0;           // position from 0
    double start = 0;     // seconds
    double end = 0;
    double duration = 0;  // end - start (negative past a cut beyond the duration)

    friend bool operator==(const CutSegment &, const CutSegment &) = default;
};
