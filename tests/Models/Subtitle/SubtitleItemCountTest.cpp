// The number of cues a count beside the subtitle list stands for: those
// starting within the video, or in single-segment mode those overlapping the
// active segment; and how many start at or after the video's end.
#include "Models/Subtitle/SubtitleItem.h"

#include <gtest/gtest.h>

namespace {

SubtitleItem item(double start, double end)
{
    SubtitleItem i;
    i.startTime = start;
    i.endTime = end;
    return i;
}

TEST(SubtitleItemCountTest, CountsAllOrThoseOverlappingTheActiveSegment)
{
    const QList<CutSegment> segments = {{0, 0, 10, 10}, {1, 10, 20, 10}, {2, 20, 30, 10}};
    const std::vector<SubtitleItem> items = {
        item(5, 10),    // ends where segment 1 starts
        item(9, 11),    // crosses its start
        item(12, 13),   // inside
        item(19.5, 21), // crosses its end
        item(20, 25),   // starts where it ends
        item(2, 28),    // spans it
    };
    struct Case {
        const char *what;
        std::vector<SubtitleItem> items;
        bool single;
        int active;
        int expected;
    } cases[] = {
        {"no cues", {}, false, 1, 0},
        {"no cues, single segment", {}, true, 1, 0},
        {"every cue", items, false, -1, 6},
        {"every cue, whatever the segment", items, false, 1, 6},
        {"overlapping the middle segment; touching edges are not counted", items, true, 1, 4},
        {"overlapping the first segment", items, true, 0, 3},
        {"overlapping the last segment", items, true, 2, 3},
        {"no active segment", items, true, -1, 0},
        {"active index past the segments", items, true, 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SubtitleItem::countInView(c.items, c.single, segments, c.active), c.expected) << c.what;
    EXPECT_EQ(SubtitleItem::countInView(items, true, {}, 0), 0) << "no segments";
}

TEST(SubtitleItemCountTest, CuesStartingAtOrAfterTheVideosEndAreNotCounted)
{
    const QList<CutSegment> segments = {{0, 0, 10, 10}, {1, 10, 30, 20}};
    const std::vector<SubtitleItem> items = {
        item(28, 31),   // runs past the end: listed
        item(29.9, 30), // ends on the end
        item(30, 32),   // starts on the end
        item(45, 46),   // long after it
    };
    EXPECT_EQ(SubtitleItem::countInView(items, false, segments, -1), 2);
    EXPECT_EQ(SubtitleItem::pastEndCount(items, segments), 2);
    EXPECT_EQ(SubtitleItem::countInView(items, true, segments, 1), 2) << "single-segment mode counts overlaps";
    // Before the video's length is known there are no segments: nothing is past its end.
    EXPECT_EQ(SubtitleItem::countInView(items, false, {}, -1), 4);
    EXPECT_EQ(SubtitleItem::pastEndCount(items, {}), 0);
}

} // namespace
