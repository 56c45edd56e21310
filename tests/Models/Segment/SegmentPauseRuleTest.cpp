// Where segment pause stops: crossings by playback, landings of jumps, and
// the reach of playback growing with speed and report spacing.
#include "Models/Segment/SegmentPauseRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(SegmentPauseRule, StopsWherePlaybackCrossesOrAJumpLands)
{
    const QList<double> cuts{5, 12, 30};
    const double normal = SegmentPauseRule::jumpThreshold;
    const double sixteenTimes = SegmentPauseRule::playbackReach(16, 0.5);
    struct Case {
        const char *what;
        double previous;
        double current;
        double reach;
        std::optional<double> stop;
    };
    const Case cases[] = {
        {"crossing", 11.95, 12.05, normal, 12.0},
        {"landing exactly on the point", 11.9, 12.0, normal, 12.0},
        {"starting on the point", 12.0, 12.1, normal, std::nullopt},
        {"two points crossed: the first", 4.5, 6.4, normal, 5.0},
        {"forward jump past a point", 10, 13, normal, std::nullopt},
        {"forward jump landing near a point", 10, 12.05, normal, 12.0},
        {"backward jump landing near a point", 20, 11.95, normal, 12.0},
        {"short step back", 12.5, 11.9, normal, std::nullopt},
        {"no step", 12.0, 12.0, normal, std::nullopt},
        {"16x, reports 0.5 s apart, 8 s step", 10, 18, sixteenTimes, 12.0},
        {"same 8 s step at normal speed is a jump", 10, 18, normal, std::nullopt},
        {"16x crossing two points", 3, 11, sixteenTimes, 5.0},
        {"reach below the threshold counts as the threshold", 11.95, 12.05, 0.5, 12.0},
        {"NaN reach", 11.95, 12.05, kNaN, 12.0},
        {"NaN playhead", kNaN, 12.05, normal, std::nullopt},
        {"infinite playhead", 11.95, kInf, normal, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SegmentPauseRule::stopPoint(c.previous, c.current, cuts, c.reach), c.stop) << c.what;
    EXPECT_EQ(SegmentPauseRule::stopPoint(1, 1.5, {}, normal), std::nullopt);
}

TEST(SegmentPauseRule, PlaybackReachCoversTheStepBetweenReports)
{
    // Normal speed keeps the two-second rule.
    EXPECT_DOUBLE_EQ(SegmentPauseRule::playbackReach(1, 0.1), SegmentPauseRule::jumpThreshold);
    // 16× with reports half a second apart moves 8 s; a late report moves more.
    EXPECT_GT(SegmentPauseRule::playbackReach(16, 0.5), 8.0);
    EXPECT_GT(SegmentPauseRule::playbackReach(16, 2.0), 32.0);
    // Reports bunched together (one late, the next on time) still count.
    EXPECT_GT(SegmentPauseRule::playbackReach(16, 0.2), 8.0);
    for (double bad : {kNaN, -1.0, kInf}) {
        EXPECT_DOUBLE_EQ(SegmentPauseRule::playbackReach(bad, 0.5), SegmentPauseRule::jumpThreshold) << bad;
        EXPECT_TRUE(std::isfinite(SegmentPauseRule::playbackReach(1, bad))) << bad;
    }
}
