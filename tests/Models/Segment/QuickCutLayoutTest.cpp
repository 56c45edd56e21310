#include "Models/Segment/QuickCutLayout.h"

#include <gtest/gtest.h>

using namespace QuickCutLayout;

namespace {

QList<CutSegment> segments(int count)
{
    QList<CutSegment> list;
    for (int i = 0; i < count; ++i)
        list.append({i, 10.0 * i, 10.0 * (i + 1), 10});
    return list;
}

} // namespace

TEST(QuickCutLayoutTest, VisibleSegmentsAroundThePlayhead)
{
    using P = Position;
    const struct {
        int count;
        int active;
        QList<std::pair<int, Position>> expected;
    } cases[] = {
        {5, 2, {{1, P::left}, {2, P::current}, {3, P::right}}},
        {5, 0, {{0, P::current}, {1, P::right}}},
        {5, 4, {{3, P::left}, {4, P::current}}},
        {1, 0, {{0, P::current}}},
        {5, -1, {}},
        {0, 0, {}},
        {3, 3, {}}, // stale index past the end
    };
    for (const auto &c : cases) {
        const QList<VisibleSegment> rows = visibleSegments(segments(c.count), c.active);
        QList<std::pair<int, Position>> got;
        for (const VisibleSegment &row : rows) {
            EXPECT_EQ(row.segment.id, row.index);
            got.append({row.index, row.position});
        }
        EXPECT_EQ(got, c.expected) << c.count << " segments, active " << c.active;
    }
}

TEST(QuickCutLayoutTest, CompactWhenTheFixedColumnsDoNotFit)
{
    // 418 points of fixed columns plus a name column of 110 (86 for a portrait video).
    const struct {
        double available;
        bool portrait;
        Metrics expected;
    } cases[] = {
        {900, false, {false, 528, 110}}, {528, false, {false, 528, 110}}, {527.5, false, {true, 360, 0}},
        {300, false, {true, 300, 0}},    {504, true, {false, 504, 86}},   {503, true, {true, 360, 0}},
        {-8, false, {true, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(metrics(c.available, c.portrait), c.expected) << c.available << " portrait " << c.portrait;
}

TEST(QuickCutLayoutTest, PositionDotsReadLeftToRight)
{
    const Track a = leftThird(), b = middleThird(), c = rightThird();
    const struct {
        int count;
        int active;
        QList<Track> expected; // one per visible row, in order
    } cases[] = {
        {5, 2, {a, b, c}}, // the middle of the video
        {5, 0, {a, b}},    // its first segment: current and next
        {5, 4, {b, c}},    // its last: previous and current
        {2, 0, {a, c}},    // two segments in all
        {2, 1, {a, c}},
        {1, 0, {b}},       // a single segment sits in the middle
    };
    for (const auto &cs : cases) {
        QList<Track> got;
        for (const VisibleSegment &row : visibleSegments(segments(cs.count), cs.active))
            got.append(track(row.position, row.index, cs.active, cs.count));
        EXPECT_EQ(got, cs.expected) << cs.count << " segments, active " << cs.active;
    }
    EXPECT_EQ(a, (Track{16, 0, 4}));
    EXPECT_EQ(b, (Track{24, 0, 12}));
    EXPECT_EQ(c, (Track{16, 8, 20}));
}
