/*
 * Exercises moving cuts, jumping between segments and finding the segment at the player's time.
 * The move shortcut takes two presses: the first picks the nearest cut and remembers the time, the
 * second commits or gives up depending on where the player is by then, and cancelling leaves the
 * mode early. moveNearestCutPointToCurrentTime does the move in one call and is refused while that
 * mode is on. Tests set player.time and read the effect from the cuts, the selection and
 * player.seeks.
 */
#include "support/CutPointStoreFixture.h"

#include "Foundation/TimeUtils.h"

#include <QSignalSpy>

#include <nlohmann/json.hpp>

class CutPointStoreNavigation : public CutPointStoreTestBase
{
protected:
    // Tests start with cuts at 10, 20 and 30, which makes segments 0 to 3. The list of seeks is
    // emptied after building so that it holds only what the test itself causes.
    void SetUp() override
    {
        CutPointStoreTestBase::SetUp();
        build({10, 20, 30});
        player.seeks.clear();
    }
};

TEST_F(CutPointStoreNavigation, MoveModeCommitsInsideTheNeighbours)
{
    // 24 is 4 from the cut at 20 and 6 from the one at 30, so index 1 is picked. The first press
    // only remembers both times and does not seek.
    player.time = 24;
    EXPECT_TRUE(store->handleMoveCutPointShortcut());
    EXPECT_TRUE(store->isCutPointEditMode());
    EXPECT_EQ(store->selectedCutPointIndex(), 1);
    EXPECT_EQ(store->originalCutPointTime(), 20);
    EXPECT_EQ(store->cutPointEditStartTime(), 24);
    EXPECT_TRUE(player.seeks.isEmpty());

    const int history = store->historyCount();
    // 26 lies between the neighbours 10 and 30, so the second press commits, as one history step.
    player.time = 26;
    store->handleMoveCutPointShortcut();
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 26, 30}));
    EXPECT_EQ(store->selectedCutPointIndex(), -1);
    EXPECT_FALSE(store->isCutPointEditMode());
    EXPECT_EQ(store->historyCount(), history + 1);
}

TEST_F(CutPointStoreNavigation, MoveModeEndingsThatMoveNothing)
{
    // An accidental second press.
    player.time = 24;
    // The presses are only 0.05 apart in time, which counts as no move: the cut stays at 20
    // instead of jumping to 24.05, and the selection is kept.
    store->handleMoveCutPointShortcut();
    player.time = 24.05;
    store->handleMoveCutPointShortcut();
    EXPECT_FALSE(store->isCutPointEditMode());
    EXPECT_EQ(store->selectedCutPointIndex(), 1);
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20, 30}));

    // Outside the neighbours: back to the cut point, selection kept.
    player.time = 24;
    store->handleMoveCutPointShortcut();
    // 31 is past the neighbour at 30; committing it would put the cuts out of order.
    player.time = 31;
    store->handleMoveCutPointShortcut();
    EXPECT_EQ(player.seeks.last(), 20);
    EXPECT_FALSE(store->isCutPointEditMode());
    EXPECT_EQ(store->selectedCutPointIndex(), 1);

    // Escape.
    player.time = 24;
    store->handleMoveCutPointShortcut();
    store->cancelCutPointEditMode();
    EXPECT_EQ(player.seeks.last(), 20);
    // Cancelling drops the selection, unlike the two endings above.
    EXPECT_EQ(store->selectedCutPointIndex(), -1);
    const int seeks = int(player.seeks.size());
    // Outside the mode a cancel must not seek, or it would pull the player away from where the
    // user is.
    store->cancelCutPointEditMode();
    EXPECT_EQ(player.seeks.size(), seeks);
}

TEST_F(CutPointStoreNavigation, MoveModeWithAStaleIndexLeavesWithoutMoving)
{
    player.time = 29;
    store->handleMoveCutPointShortcut();
    EXPECT_EQ(store->selectedCutPointIndex(), 2);
    // Leaves two cuts while the selected index is still 2, one past the end. The next press must
    // notice this before using the index; it still returns true, but only leaves the mode.
    store->removeCutPoint(2, 1); // the cut being moved is merged away
    player.time = 25;
    EXPECT_TRUE(store->handleMoveCutPointShortcut());
    EXPECT_FALSE(store->isCutPointEditMode());
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20}));
    EXPECT_EQ(store->selectedCutPointIndex(), -1);
}

TEST_F(CutPointStoreNavigation, NearestCutPointMove)
{
    store->resetState();
    build({10, 12});
    player.time = 11; // equal distance: the lower index
    EXPECT_EQ(store->moveNearestCutPointToCurrentTime(), CutPointStore::MoveNearestCutPointOutcome::success);
    EXPECT_EQ(store->cutPoints(), (QList<double>{11, 12}));

    const int history = store->historyCount();
    // 0.05 from the cut at 11: reported as a success, yet the cut stays and no step is recorded.
    player.time = 11.05;
    EXPECT_EQ(store->moveNearestCutPointToCurrentTime(), CutPointStore::MoveNearestCutPointOutcome::success);
    EXPECT_EQ(store->historyCount(), history);

    // 13 is nearest to the cut at 12, the last one, which has no upper neighbour to hold it back.
    player.time = 13;
    EXPECT_EQ(store->moveNearestCutPointToCurrentTime(), CutPointStore::MoveNearestCutPointOutcome::success);
    EXPECT_EQ(store->cutPoints(), (QList<double>{11, 13}));

    player.time = 5; // nearest is 11; 5 is below nothing, allowed
    EXPECT_EQ(store->moveNearestCutPointToCurrentTime(), CutPointStore::MoveNearestCutPointOutcome::success);
    EXPECT_EQ(store->cutPoints(), (QList<double>{5, 13}));

    // Turns move mode on, so that the direct move in the next line is refused and cannot shift a
    // cut in the middle of it.
    store->handleMoveCutPointShortcut();
    EXPECT_EQ(store->moveNearestCutPointToCurrentTime(), CutPointStore::MoveNearestCutPointOutcome::moveModeActive);
    store->cancelCutPointEditMode();
    store->clearAllCutPoints();
    EXPECT_EQ(store->moveNearestCutPointToCurrentTime(), CutPointStore::MoveNearestCutPointOutcome::noMovableCutPoint);
}

TEST_F(CutPointStoreNavigation, NearestMoveOutOfRange)
{
    player.time = 9.5; // nearest is 10 at distance .5; fine
    EXPECT_EQ(store->moveNearestCutPointToCurrentTime(), CutPointStore::MoveNearestCutPointOutcome::success);
    store->resetState();
    build({10, 10.3});
    player.time = 10.16; // nearest is 10.3 (0.14 away) but its lower neighbour is 10: inside
    EXPECT_EQ(store->moveNearestCutPointToCurrentTime(), CutPointStore::MoveNearestCutPointOutcome::success);
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 10.16}));
}

TEST_F(CutPointStoreNavigation, GoToCutPointSelectsAndControlsTheListScroll)
{
    store->resetState();
    build({15});
    // Close enough to select the cut at 15, but the player goes to the requested 15.05 and not to
    // the cut. The second argument comes back as segmentSkip.
    store->goToCutPoint(15.05, false);
    EXPECT_EQ(store->selectedCutPointIndex(), 0);
    EXPECT_EQ(player.time, 15.05);
    EXPECT_FALSE(store->segmentSkip());
    store->goToCutPoint(50, true);
    EXPECT_EQ(store->selectedCutPointIndex(), 0) << "no cut point close: selection kept";
    EXPECT_TRUE(store->segmentSkip());
}

TEST_F(CutPointStoreNavigation, NextAndPreviousSegment)
{
    // Segment 0 has no predecessor, so the call returns false and leaves the player alone.
    player.time = 5;
    EXPECT_FALSE(store->goToPreviousSegment());
    EXPECT_TRUE(player.seeks.isEmpty());
    EXPECT_TRUE(store->goToNextSegment());
    EXPECT_EQ(player.time, 10);
    // 25 is in segment 2 (20 to 30); the previous one is segment 1, which starts at 10.
    player.time = 25;
    EXPECT_TRUE(store->goToPreviousSegment());
    EXPECT_EQ(player.time, 10) << "the start of the previous segment, not of the current one";
    player.time = 35;
    EXPECT_FALSE(store->goToNextSegment());
}

TEST_F(CutPointStoreNavigation, ActiveSegmentAtTheCoarsestPrecision)
{
    // A cut belongs to the segment it starts, so 10 gives 1 and 30 gives 3, while the end of the
    // video stays in the last segment. Times outside are clamped: 150 counts as 100 and -3 as 0.
    // 9.99999 is cut down, not rounded, and so stays in segment 0.
    const std::vector<std::pair<double, int>> cases{
        {0, 0}, {9.99999, 0}, {10.04, 1}, {10, 1}, {19.9, 1}, {25, 2}, {30, 3}, {100, 3}, {150, 3}, {-3, 0},
    };
    for (const auto &[t, expected] : cases) {
        player.time = t;
        EXPECT_EQ(store->activeSegmentIndex(), expected) << t;
    }
    player.time = 5;
    EXPECT_EQ(store->previousSegmentIndex(), -1);
    player.time = 25;
    EXPECT_EQ(store->previousSegmentIndex(), 1);
}

TEST_F(CutPointStoreNavigation, ActiveSegmentMatchesTheLinearRuleOnDenseCuts)
{
    // Cuts with mixed precision close together, against the plain rule.
    store->resetState();
    const QList<double> cuts{1.0, 1.12, 1.125, 1.3, 2.0, 2.05, 2.5, 7.25};
    // Build directly by loading a project (adding would refuse close cuts).
    nlohmann::json segments = nlohmann::json::array();
    // Runs to cuts.size() inclusive, since eight cuts need nine segments.
    for (int i = 0; i <= cuts.size(); ++i)
        segments.push_back(segmentJson(i));
    writeProject(projectJson(cuts, segments));
    ASSERT_EQ(load(), ProjectLoadResult::loaded());
    player.length = 10;
    // Plain reference for activeSegmentIndex: clamp the time, then take the first segment that
    // holds it once start, end and time are truncated to the fewest decimals among the three. For
    // 1.1249, the segment from 1.12 to 1.125 compares at two decimals, where its end is also 1.12,
    // so it does not match; the next, 1.125 to 1.3, compares at one decimal, 1.1 to 1.3, and wins
    // with id 3.
    auto linear = [&](double time) {
        const QList<CutSegment> segs = store->cutSegments();
        const double t = std::max(std::min(time, player.length), 0.0);
        for (const CutSegment &s : segs) {
            const int d = std::min({TimeUtils::getDecimalPlaces(s.start), TimeUtils::getDecimalPlaces(s.end),
                                    TimeUtils::getDecimalPlaces(t)});
            const double T = TimeUtils::truncateTime(t, d), S = TimeUtils::truncateTime(s.start, d),
                         E = TimeUtils::truncateTime(s.end, d);
            // Ends are exclusive so that neighbours do not both claim a cut; only the last segment
            // includes its end, or the end of the video would belong to none.
            if (S <= T && (s.id == segs.last().id ? E >= T : E > T))
                return s.id;
        }
        return -1;
    };
    // Starts below 0 and runs past the length of 10 to cover the clamping at both ends. The uneven
    // step yields times with many decimals, so the precision of the cuts decides.
    for (double t = -0.5; t <= 10.5; t += 0.0137) {
        player.time = t;
        EXPECT_EQ(store->activeSegmentIndex(), linear(t)) << t;
    }
    // The sweep can step over the cuts themselves, so these times hit them exactly or just below,
    // as 2.049 does before 2.05.
    for (double t : {1.12, 1.1249, 1.125, 1.3, 2.0, 2.049, 2.05, 7.25, 10.0}) {
        player.time = t;
        EXPECT_EQ(store->activeSegmentIndex(), linear(t)) << t;
    }
}

TEST_F(CutPointStoreNavigation, MarkTargetPrefersTheSegmentEndingAtARestingCut)
{
    // Just 0.05 past the cut at 30, the player is already in segment 3, but a mark still goes to
    // segment 2, which ends there. At 25 no cut is near, and the target is the segment around it.
    player.time = 30.05;
    EXPECT_EQ(store->markTargetSegmentIndex(), 2);
    EXPECT_EQ(store->activeSegmentIndex(), 3);
    player.time = 25;
    EXPECT_EQ(store->markTargetSegmentIndex(), 2);
}

TEST_F(CutPointStoreNavigation, HighlightAndQuickCutPanel)
{
    QSignalSpy active(store.get(), &CutPointStore::lastActiveSegmentIndexChanged);
    player.time = 15;
    store->updateActiveSegmentHighlight();
    // The same segment again: the index is unchanged, so no second signal may follow.
    store->updateActiveSegmentHighlight();
    EXPECT_EQ(store->lastActiveSegmentIndex(), 1);
    EXPECT_EQ(active.count(), 1);
    store->toggleQuickCutPanel();
    // A single toggle hides the panel, so it starts out visible.
    EXPECT_FALSE(store->isQuickCutPanelVisible());
}
