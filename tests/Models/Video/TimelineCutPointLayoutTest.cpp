/*
 * Checks the arithmetic of a zoomable timeline: where cut points are drawn and which of them crowd
 * together, which tick a pointer hits, and how zoom, time and position convert into each other.
 * Windows are given as a start and a length in seconds, and bars as a width in points. The
 * functions are called with plain values and share no state; unusable input gives an empty list,
 * nullopt or a fixed fallback.
 */
#include "Models/Video/TimelineCutPointLayout.h"
#include "Models/Video/TimelineGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace TimelineCutPointLayout;

TEST(TimelineCutPointLayout, TicksAndDenseFlags)
{
    // 10.0 and 10.1 s in a 60 s window over 600 pt: 1 pt apart, both dense.
    auto t = ticks({10.0, 10.1}, 0, 60, 600);
    ASSERT_EQ(t.size(), 2);
    EXPECT_NEAR(t[0].x, 100, 1e-9);
    EXPECT_TRUE(t[0].isDense && t[1].isDense);
    t = ticks({10.0, 10.1}, 9, 3, 600); // zoom 20 over the same bar: 20 pt apart
    EXPECT_FALSE(t[0].isDense || t[1].isDense);
    // Window ends included; a point outside gets no tick but still crowds its neighbour.
    t = ticks({9.99, 10.0, 20.0, 40.5}, 10, 30, 600);
    ASSERT_EQ(t.size(), 2);
    // The index refers to the list passed in, not to the visible ticks, so the skipped 9.99 still
    // counts as 0.
    EXPECT_EQ(t[0].index, 1);
    EXPECT_TRUE(t[0].isDense);
    EXPECT_EQ(t[1].index, 2);
    EXPECT_NEAR(t[1].x, 200, 1e-9);
    // Non-finite points and bad windows.
    t = ticks({std::numeric_limits<double>::quiet_NaN(), 5}, 0, 10, 100);
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].index, 1);
    EXPECT_TRUE(ticks({5}, 0, 0, 100).isEmpty());
    EXPECT_TRUE(ticks({5}, 0, 10, 0).isEmpty());
    EXPECT_TRUE(ticks({}, 0, 10, 100).isEmpty());
}

TEST(TimelineCutPointLayout, NearestIndex)
{
    // The ticks carry indices 3 and 7, and those are returned, not their places in this list. 106
    // is exactly 6 from both.
    const QList<TimelineCutPointTick> t{{3, 100, false}, {7, 112, false}};
    EXPECT_EQ(nearestIndex(t, 106, 6), 3);   // tie goes left
    EXPECT_EQ(nearestIndex(t, 106.5, 6), 7);
    EXPECT_EQ(nearestIndex(t, 94, 6), 3);    // inclusive
    EXPECT_EQ(nearestIndex(t, 93.5, 6), std::nullopt);
    EXPECT_EQ(nearestIndex(t, 200, 6), std::nullopt);
    EXPECT_EQ(nearestIndex({}, 100, 6), std::nullopt);
    EXPECT_EQ(nearestIndex(t, std::numeric_limits<double>::infinity(), 6), std::nullopt);
    EXPECT_EQ(nearestIndex(t, 100, -1), std::nullopt);
}

TEST(TimelineGeometry, ZoomTimesAndPreview)
{
    using namespace TimelineGeometry;
    // The zoom is duration / (width × 0.1). Here 5 / 60 is below 1, so there is none; 3600 s over
    // 300 pt would give 120 and is capped at 20.
    EXPECT_EQ(initialZoom(5, 600), std::nullopt);
    EXPECT_NEAR(*initialZoom(600, 600), 10, 1e-12);
    EXPECT_NEAR(*initialZoom(3600, 300), 20, 1e-12);
    EXPECT_EQ(initialZoom(0, 600), std::nullopt);
    EXPECT_EQ(initialZoom(600, 0), std::nullopt);

    // At either limit the result is nullopt rather than the same zoom again.
    EXPECT_EQ(steppedZoom(1, stepOutFactor, 100), std::nullopt);
    EXPECT_EQ(steppedZoom(20, stepInFactor, 100), std::nullopt);
    EXPECT_NEAR(*steppedZoom(2, stepInFactor, 100), 3, 1e-12);
    EXPECT_EQ(steppedZoom(2, stepInFactor, 0), std::nullopt);

    EXPECT_EQ(hoverTime(10, 0, 0, 60, 60), std::nullopt);
    EXPECT_NEAR(*hoverTime(300, 600, 30, 60, 600), 60, 1e-12);
    // A pointer past the right end is held at the window's end, 30 + 60.
    EXPECT_NEAR(*hoverTime(900, 600, 30, 60, 600), 90, 1e-12);

    // 25 fps: 1.23 s snaps to 1.24 s (31 frames); no frame rate, no snapping.
    EXPECT_NEAR(*dragSeekTime(123, 1000, 0, 10, 10, 25.0), 1.24, 1e-12);
    EXPECT_NEAR(*dragSeekTime(123, 1000, 0, 10, 10, std::nullopt), 1.23, 1e-12);
    EXPECT_NEAR(*dragSeekTime(123, 1000, 0, 10, 10, 0.0), 1.23, 1e-12);
    // Past the right end: the window's end, never beyond the duration.
    EXPECT_NEAR(*dragSeekTime(1200, 1000, 5, 10, 12, std::nullopt), 12, 1e-12);
    EXPECT_EQ(dragSeekTime(10, 0, 0, 10, 10, 25.0), std::nullopt);

    EXPECT_NEAR(playheadProgress(45, 30, 60), 0.25, 1e-12);
    EXPECT_EQ(playheadProgress(45, 30, 0), 0);

    // The last two arguments are angles that add up: 90 swaps the sides to 9 / 16, while 90 + 90
    // leaves them as they were.
    EXPECT_NEAR(displayAspectRatio(1920, 1080, 90, 0), 0.5625, 1e-12);
    EXPECT_NEAR(displayAspectRatio(1920, 1080, 90, 90), 16.0 / 9, 1e-12);
    EXPECT_NEAR(displayAspectRatio(0, 0, 0, 0), 16.0 / 9, 1e-12);
    // The width is 150 × ratio + 12: 84.375 + 12 here.
    EXPECT_NEAR(previewCardWidth(0.5625), 96.375, 1e-12);
    EXPECT_NEAR(previewCardWidth(16.0 / 9), 278.6666666666667, 1e-9);
    // The centre stays at least half a card from both ends. If the card is wider than the bar, the
    // left end wins.
    EXPECT_NEAR(previewCardCenterX(5, 600, previewCardWidth(16.0 / 9)), 139.33333333333334, 1e-9);
    EXPECT_NEAR(previewCardCenterX(590, 600, 200), 500, 1e-12);
    EXPECT_NEAR(previewCardCenterX(50, 100, 200), 100, 1e-12);
}
