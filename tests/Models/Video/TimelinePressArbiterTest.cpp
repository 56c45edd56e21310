/*
 * Takes one arbiter through whole press, move and release sequences, each starting from the idle
 * state the last one left. A press on no candidate scrubs at once, while a press on a candidate
 * waits to see whether the pointer moves.
 */
#include "Models/Video/TimelinePressArbiter.h"

#include <gtest/gtest.h>

#include <limits>

using A = TimelinePressArbiter::Action;
using S = TimelinePressArbiter::StateKind;

TEST(TimelinePressArbiter, Table)
{
    TimelinePressArbiter a;
    EXPECT_EQ(a.press(std::nullopt).kind, A::Kind::scrub);
    EXPECT_EQ(a.state.kind, S::scrubbing);
    EXPECT_EQ(a.press(2).kind, A::Kind::none); // already pressed
    EXPECT_EQ(a.move(0).kind, A::Kind::scrub);
    EXPECT_EQ(a.release().kind, A::Kind::finishScrub);
    EXPECT_TRUE(a.isIdle());

    EXPECT_EQ(a.press(4).kind, A::Kind::none);
    EXPECT_EQ(a.state, (TimelinePressArbiter::State{S::pressing, 4}));
    // Exactly 3 either way is still a click; 3.5 below turns the press into a scrub.
    EXPECT_EQ(a.move(3).kind, A::Kind::none);
    EXPECT_EQ(a.move(-3).kind, A::Kind::none);
    EXPECT_EQ(a.move(std::numeric_limits<double>::infinity()).kind, A::Kind::none);
    EXPECT_EQ(a.release(), (A{A::Kind::selectCandidate, 4}));

    a.press(1);
    EXPECT_EQ(a.move(3.5).kind, A::Kind::scrub);
    EXPECT_EQ(a.state.kind, S::scrubbing);
    a.cancel();
    EXPECT_TRUE(a.isIdle());
    // After a cancel, late moves and the release have no effect.
    EXPECT_EQ(a.move(50).kind, A::Kind::none);
    EXPECT_EQ(a.release().kind, A::Kind::none);
}
