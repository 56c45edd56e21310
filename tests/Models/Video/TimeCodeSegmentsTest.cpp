/*
 * Checks stepping one segment of a time held in hundredths of a second, and finding the segment at
 * a character position. Segments run from 0 for hours to 3 for hundredths.
 */
#include "Models/Video/TimeCodeSegments.h"

#include <gtest/gtest.h>

namespace {
std::int64_t cs(int h, int m, int s, int c) { return h * 360000LL + m * 6000 + s * 100 + c; }
} // namespace

TEST(TimeCodeSegments, SteppingCarriesAndBorrows)
{
    struct Case { const char *name; std::int64_t from; int segment, delta; std::int64_t want; };
    // A carry or borrow clears the smaller segments: 59.50 plus one second is 1:00.00, not
    // 1:00.50. Steps beyond either end of the day stay put.
    const Case cases[] = {
        {"59.99 +1cs", cs(0, 0, 59, 99), 3, 1, cs(0, 1, 0, 0)},
        {"59:59 +1s", cs(0, 59, 59, 0), 2, 1, cs(1, 0, 0, 0)},
        {"59.50 +1s", cs(0, 0, 59, 50), 2, 1, cs(0, 1, 0, 0)},
        {"1:00.50 -1s", cs(0, 1, 0, 50), 2, -1, cs(0, 0, 59, 0)},
        {"1:00.00 -1cs", cs(0, 1, 0, 0), 3, -1, cs(0, 0, 59, 0)},
        {"0 -1 hours", 0, 0, -1, 0},
        {"0 -1 minutes", 0, 1, -1, 0},
        {"0 -1 seconds", 0, 2, -1, 0},
        {"0 -1 hundredths", 0, 3, -1, 0},
        {"23:59:59.99 +1cs", cs(23, 59, 59, 99), 3, 1, cs(23, 59, 59, 99)},
        {"bad segment", 500, 4, 1, 500},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TimeCodeSegments::stepped(c.from, c.segment, c.delta), c.want) << c.name;
    EXPECT_EQ(TimeCodeSegments::segmentAt(0), 0);
    // Position 2 is the first colon, which belongs to the segment on its left.
    EXPECT_EQ(TimeCodeSegments::segmentAt(2), 0);
    EXPECT_EQ(TimeCodeSegments::segmentAt(3), 1);
    EXPECT_EQ(TimeCodeSegments::segmentAt(11), 3);
}
