#include "Models/Video/TimeFieldLogic.h"

#include <gtest/gtest.h>

#include <limits>

using namespace TimeFieldLogic;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Boundaries of "00:00:00.00" in a font whose characters are all `w` wide.
QList<double> evenEdges(double w, int characters = 11)
{
    QList<double> edges;
    for (int i = 0; i <= characters; ++i)
        edges.append(i * w);
    return edges;
}
} // namespace

TEST(TimeFieldLogic, CommitsOnlyTimesWithinZeroToMax)
{
    struct Case { const char *text; double max; std::optional<double> want; };
    const Case cases[] = {
        {"1:2:3", 4000, 3723.0},
        {"00:00:05.5", 4000, 5.5}, // one fractional digit means tenths
        {"  00:00:05.25\t", 4000, 5.25},
        {"01:06:40", 4000, 4000.0}, // max itself is allowed
        {"01:06:40.01", 4000, std::nullopt},
        {"00:60:00", 4000, std::nullopt},
        {"00:00:61", 4000, std::nullopt},
        {"abc", 4000, std::nullopt},
        {"", 4000, std::nullopt},
        {"00:00:00", 0, 0.0},
        {"00:00:01", kNaN, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(committedTime(QString::fromLatin1(c.text), c.max), c.want) << c.text << " max " << c.max;
}

TEST(TimeFieldLogic, StepsClampToMaxAndTheLargestTimeCode)
{
    struct Case { const char *text; int segment, delta; double max; std::optional<double> want; };
    const Case cases[] = {
        {"00:00:59.99", 3, 1, 4000, 60.0},
        {"00:59:59.00", 2, 1, 4000, 3600.0},
        {"00:01:00.00", 3, -1, 4000, 59.0}, // the smaller segments reset on a wrap
        {"00:00:00.00", 0, -1, 4000, 0.0},
        {"00:00:00.00", 3, -1, 4000, 0.0},
        {"23:59:59.99", 3, 1, 1e9, 86399.99}, // hours never pass 23
        {"00:00:09.50", 2, 1, 10, 10.0},      // clamped to max, not 10.50
        {"00:00:09.50", 1, 1, 0, 0.0},        // nothing loaded: always 0
        {"00:00:01.005", 3, 1, 4000, std::nullopt},
        {"00:00:01.50", 3, 1, kInf, 1.51},
        {"00:00:01.50", 3, 1, kNaN, 0.0},
        {"nonsense", 2, 1, 4000, std::nullopt},
        {"00:00:01.00", 4, 1, 4000, std::nullopt},
        {"00:00:01.00", -1, 1, 4000, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = steppedTime(QString::fromLatin1(c.text), c.segment, c.delta, c.max);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text << " segment " << c.segment;
        if (got) {
            EXPECT_NEAR(*got, *c.want, 1e-9) << c.text << " segment " << c.segment;
        }
    }
}

TEST(TimeFieldLogic, TabCyclesThroughTheSegments)
{
    EXPECT_EQ(neighbourSegment(3, true), 0);
    EXPECT_EQ(neighbourSegment(0, true), 1);
    EXPECT_EQ(neighbourSegment(0, false), 3);
    EXPECT_EQ(neighbourSegment(2, false), 1);
}

TEST(TimeFieldLogic, SegmentUnderAPointAndItsSpan)
{
    // Characters 6 wide, the text starting at x 10: digits of the minutes at 28…40.
    const QList<double> edges = evenEdges(6);
    struct Case { double x; std::optional<int> want; };
    const Case cases[] = {
        {6.9, std::nullopt}, // more than half a character left of the text
        {7.0, 0},
        {10, 0},
        {24.9, 0}, // left half of the first ":"
        {25.0, 1}, // its middle is the border
        {43.0, 2},
        {61.0, 3},
        {500, 3}, // right of the text: hundredths
    };
    for (const Case &c : cases)
        EXPECT_EQ(segmentAt(c.x, 10, edges), c.want) << "x " << c.x;
    EXPECT_EQ(segmentAt(kNaN, 10, edges), std::nullopt);
    EXPECT_EQ(segmentAt(20, 10, {0}), std::nullopt);

    EXPECT_EQ(segmentSpan(0, 10, edges), (Span{10, 12}));
    EXPECT_EQ(segmentSpan(1, 10, edges), (Span{28, 12}));
    EXPECT_EQ(segmentSpan(3, 10, edges), (Span{64, 12}));
    EXPECT_EQ(segmentSpan(4, 10, edges), std::nullopt);
    EXPECT_EQ(segmentSpan(3, 10, evenEdges(6, 5)), std::nullopt); // "1:2:3" has no hundredths

    // Narrow separators: the border still falls in the middle of each one.
    const QList<double> proportional{0, 7, 14, 17, 24, 31, 34, 41, 48, 51, 58, 65};
    EXPECT_EQ(segmentAt(15.4, 0, proportional), 0);
    EXPECT_EQ(segmentAt(15.6, 0, proportional), 1);
    EXPECT_EQ(segmentSpan(2, 0, proportional), (Span{34, 14}));
}
