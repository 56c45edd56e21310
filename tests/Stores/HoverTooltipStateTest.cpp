/*
 * Drives a HoverTooltipState through pointer movements and checks when the tooltip shows and
 * hides. A table of step sequences runs against a timer fired by hand, so the result of a step can
 * be read without waiting; a second test goes through one show and one hide on a
 * default-constructed state. The steps of a sequence build on one another, while each row gets a
 * new state, timer and signal spy.
 */
#include "support/VideoStoreTestSupport.h"

#include "Stores/HoverTooltipState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum class Step { anchorIn, anchorOut, tipIn, tipOut, elapse, cancel };

// Both flags describe the state right after the step, before the next one runs.
struct Expect {
    Step step;
    bool visible;
    bool pending; // a delay is still waiting afterwards
};

struct Case {
    const char *name;
    std::vector<Expect> steps;
    // Emissions over the whole sequence: a signal repeated without a change would escape the
    // per-step checks, which only read the state.
    int visibilityChanges;
};

const char *stepName(Step s)
{
    switch (s) {
    case Step::anchorIn: return "anchorIn";
    case Step::anchorOut: return "anchorOut";
    case Step::tipIn: return "tipIn";
    case Step::tipOut: return "tipOut";
    case Step::elapse: return "elapse";
    case Step::cancel: return "cancel";
    }
    return "?";
}

} // namespace

TEST(HoverTooltipStateTest, TransitionsFollowThePointer)
{
    using S = Step;
    // In the fourth row anchorOut starts the hide delay, and tipIn leaves it running; when it
    // elapses, the hovered tooltip stays. tipOut then finds neither one hovered and hides without
    // a delay, so the count is 2: one show, one hide.
    const Case cases[] = {
        {"rest long enough shows after the delay",
         {{S::anchorIn, false, true}, {S::elapse, true, false}}, 1},
        {"a short rest shows nothing: leaving replaces the show delay",
         {{S::anchorIn, false, true}, {S::anchorOut, false, true}, {S::elapse, false, false}}, 0},
        {"leaving the line hides after the hide delay",
         {{S::anchorIn, false, true}, {S::elapse, true, false}, {S::anchorOut, true, true}, {S::elapse, false, false}},
         2},
        {"reaching the tooltip in time keeps it, leaving it hides at once",
         {{S::anchorIn, false, true},
          {S::elapse, true, false},
          {S::anchorOut, true, true},
          {S::tipIn, true, true},
          {S::elapse, true, false},
          {S::tipOut, false, false}},
         2},
        {"leaving the tooltip back onto the line keeps it",
         {{S::anchorIn, false, true},
          {S::elapse, true, false},
          {S::tipIn, true, false},
          {S::tipOut, true, false}},
         1},
        {"leaving the tooltip off the line hides at once and leaves the pending delay alone",
         {{S::anchorIn, false, true},
          {S::elapse, true, false},
          {S::tipIn, true, false},
          {S::anchorOut, true, true},
          {S::tipOut, false, true},
          {S::elapse, false, false}},
         2},
        {"coming back to the line before the hide delay keeps it shown",
         {{S::anchorIn, false, true},
          {S::elapse, true, false},
          {S::anchorOut, true, true},
          {S::anchorIn, true, true},
          {S::elapse, true, false}},
         1},
        {"the line going away drops the pending show",
         {{S::anchorIn, false, true}, {S::cancel, false, false}, {S::elapse, false, false}}, 0},
        {"the line going away hides a shown tooltip",
         {{S::anchorIn, false, true}, {S::elapse, true, false}, {S::tipIn, true, false}, {S::cancel, false, false}},
         2},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto timer = std::make_unique<ManualDelayTimer>();
        // Taken before the move, since timer is null afterwards; usable only while state keeps the
        // timer alive.
        ManualDelayTimer *clock = timer.get();
        HoverTooltipState state(std::move(timer));
        QSignalSpy changes(&state, &HoverTooltipState::visibleChanged);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Expect &e = c.steps[i];
            SCOPED_TRACE(std::to_string(i) + " " + stepName(e.step));
            switch (e.step) {
            case S::anchorIn:
                state.setAnchorHovered(true);
                // Holds for a visible tooltip too: coming back to the line asks for the show delay
                // again, which is why pending stays true there.
                EXPECT_EQ(clock->lastDelay, HoverTooltipState::showDelay);
                break;
            case S::anchorOut:
                state.setAnchorHovered(false);
                EXPECT_EQ(clock->lastDelay, HoverTooltipState::hideDelay);
                break;
            case S::tipIn:
                state.setTooltipHovered(true);
                break;
            case S::tipOut:
                state.setTooltipHovered(false);
                break;
            case S::elapse:
                // After a cancel no delay is left, and firing anyway must not bring the tooltip
                // back.
                clock->fire();
                break;
            case S::cancel:
                state.cancel();
                break;
            }
            EXPECT_EQ(state.isVisible(), e.visible);
            EXPECT_EQ(state.hasPendingDelay(), e.pending);
        }
        EXPECT_EQ(changes.count(), c.visibilityChanges);
    }
}

TEST(HoverTooltipStateTest, RealDelaysShowAndHide)
{
    HoverTooltipState state;
    QSignalSpy changes(&state, &HoverTooltipState::visibleChanged);
    state.setAnchorHovered(true);
    // wait() sees only signals emitted after it starts, so the setter must not show at once. 20000
    // ms is just the upper limit; it returns as soon as the signal comes.
    ASSERT_TRUE(changes.wait(20000));
    EXPECT_TRUE(state.isVisible());
    state.setAnchorHovered(false);
    ASSERT_TRUE(changes.wait(20000));
    EXPECT_FALSE(state.isVisible());
}
