#include "Models/Export/FrameSpan.h"

#include <gtest/gtest.h>

TEST(FrameSpan, ASegmentHoldsAFrameOnlyWhenItLastsOneFrameOrMore)
{
    struct Case {
        double start, end, frameRate;
        bool holds;
    };
    const Case cases[] = {
        {0, 0, 25, false},          // a cut at the very start
        {10, 10.039, 25, false},    // just under one frame
        {10, 10.04, 25, true},      // exactly one frame
        {3.3, 3.3 + 1 / 29.97, 29.97, true},
        {5, 4, 25, false},          // a cut moved past the end
        {0, 0.001, 0, true},        // frame rate unknown: any length
        {0, 0, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FrameSpan::holdsAFrame(c.start, c.end, c.frameRate), c.holds) << c.start << "…" << c.end;
}
