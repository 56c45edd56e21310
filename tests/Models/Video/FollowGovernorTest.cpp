/*
 * Steers the follow-mode state machine by hand: each test puts a governor into a mode through
 * reset and note calls, then asks action for a move, given playhead position, window offset, zoom
 * and time. Instants are passed in, so the two-second hold needs no waiting. Asking is not free of
 * effects: action can use up a pending centre or end an expired hold, so the order of calls within
 * a test matters.
 */
#include "Models/Video/FollowGovernor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;
using A = FollowGovernor::Action;
using K = FollowGovernor::ModeKind;

namespace {
const MonotonicClock::Instant t0{};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

FollowGovernor playing()
{
    FollowGovernor g;
    g.reset(true, t0);
    return g;
}
} // namespace

TEST(FollowGovernor, DecisionsWhilePlaying)
{
    FollowGovernor g = playing();
    // At zoom 4 the window covers 0.3 to 0.55 and its 85 % mark is 0.3 + 0.85 / 4 = 0.5125, which
    // lies between 0.5 and 0.52.
    EXPECT_EQ(g.action(0.5, 0.3, 4, t0), A::none());
    EXPECT_EQ(g.action(0.52, 0.3, 4, t0), A::keep(0.85));
    // Past the window's end with nothing pending: keep, not centre.
    EXPECT_EQ(g.action(0.9, 0.3, 4, t0), A::keep(0.85));
    // Left of the window: centre.
    EXPECT_EQ(g.action(0.1, 0.3, 4, t0), A::center(0.1));
}

TEST(FollowGovernor, ZoomOneAndBadInputChangeNothing)
{
    FollowGovernor g;
    g.reset(false, t0);
    for (auto [p, o, z] : {std::tuple{0.9, 0.0, 1.0}, {kNaN, 0.3, 4.0}, {0.9, kNaN, 4.0}, {0.5, 0.1, kNaN}}) {
        // Set again for each row, to show that a refused call neither uses up the centre nor
        // changes the mode.
        g.pendingCenter = true;
        g.mode = {K::following, {}};
        EXPECT_EQ(g.action(p, o, z, t0), A::none());
        EXPECT_EQ(g.mode.kind, K::following);
        EXPECT_TRUE(g.pendingCenter);
    }
}

TEST(FollowGovernor, ManualPanHoldsForTwoSeconds)
{
    FollowGovernor g = playing();
    g.noteManualViewportChange(t0);
    EXPECT_EQ(g.mode.kind, K::manual);
    EXPECT_EQ(g.action(0.95, 0.1, 4, t0 + 1999ms), A::none());
    // The deadline itself already counts as expired, and this call to action is what switches the
    // mode back.
    EXPECT_EQ(g.action(0.95, 0.1, 4, t0 + 2s), A::keep(0.85));
    EXPECT_EQ(g.mode.kind, K::following);

    FollowGovernor paused;
    paused.noteManualViewportChange(t0);
    EXPECT_EQ(paused.mode.kind, K::paused);
}

TEST(FollowGovernor, SeeksAndPlayStartCentreOnce)
{
    FollowGovernor g;
    g.reset(false, t0);
    g.noteExplicitSeek(t0);
    EXPECT_EQ(g.action(0.35, 0.3, 4, t0), A::none()); // inside
    g.noteExplicitSeek(t0);
    EXPECT_EQ(g.action(0.8, 0.3, 4, t0), A::center(0.8)); // outside
    EXPECT_FALSE(g.pendingCenter);

    g.notePlaybackStateChanged(true, t0);
    EXPECT_TRUE(g.pendingCenter);
    EXPECT_EQ(g.action(0.9, 0.3, 4, t0), A::center(0.9));
    EXPECT_EQ(g.action(0.9, 0.3, 4, t0), A::keep(0.85)); // centre was used up
}

TEST(FollowGovernor, ScrubbingBlocksEverythingButStop)
{
    FollowGovernor g = playing();
    g.noteDragBegan();
    EXPECT_EQ(g.action(0.9, 0.1, 4, t0), A::none());
    g.noteExplicitSeek(t0);
    g.noteManualViewportChange(t0);
    g.noteExplicitViewportCommand(t0);
    g.notePlaybackStateChanged(true, t0);
    EXPECT_EQ(g.mode.kind, K::scrubbing);
    EXPECT_FALSE(g.pendingCenter);
    // Stopping is the one note here that gets through a drag.
    g.notePlaybackStateChanged(false, t0);
    EXPECT_EQ(g.mode.kind, K::paused);
    EXPECT_EQ(g.action(0.9, 0.1, 4, t0), A::center(0.9));

    g.noteDragBegan();
    g.noteDragEnded(t0);
    EXPECT_EQ(g.mode.kind, K::paused);
    // Set directly to show that noteDragEnded picks following or paused from this flag.
    g.isPlaying = true;
    g.noteDragEnded(t0);
    EXPECT_EQ(g.mode.kind, K::following);
}

TEST(FollowGovernor, ViewportCommandReturnsToFollowing)
{
    FollowGovernor g = playing();
    g.noteManualViewportChange(t0);
    g.noteExplicitViewportCommand(t0);
    EXPECT_EQ(g.mode.kind, K::following);
    FollowGovernor::Mode a{K::manual, t0 + 1s}, b{K::manual, t0 + 1s}, c{K::manual, t0 + 2s};
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
}
