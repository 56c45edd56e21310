/*
 * Exercises changes to a CutPointStore's cuts and segments: adding, removing, clearing, undo and
 * redo, and the signals they send. One relation runs through the tests: n cuts divide a loaded
 * video into n + 1 segments, whose ids equal their positions. The store works from the fixture's
 * player, so a test sets the player's time or length before the call that depends on it. Where
 * history counts matter after build, a baseline is taken first, because build records steps too.
 */
#include "support/CutPointStoreFixture.h"

#include <QSignalSpy>

class CutPointStoreEditing : public CutPointStoreTestBase
{
};

TEST_F(CutPointStoreEditing, AddingInsideASegmentSplitsItAndKeepsTheLeftHalfsProperties)
{
    build({10, 20});
    store->setSegmentName(1, QStringLiteral("B"));
    store->setSegmentGroup(1, QStringLiteral("c"));
    store->toggleDiscardSegment(1);
    store->setSegmentName(2, QStringLiteral("Tail"));

    // 15 falls in segment 1 (10 to 20), which becomes 10 to 15 and 15 to 20. The old segment 2
    // moves up to position 3 and takes its name along.
    addAt(15);
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 15, 20}));
    const QList<SegmentProperties> &s = store->segments();
    ASSERT_EQ(s.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s[i].id, i);
    EXPECT_EQ(s[1].name, QStringLiteral("B"));
    // The group was set as a lower-case "c" and is read back in upper case.
    EXPECT_EQ(s[1].groupId, QStringLiteral("C"));
    EXPECT_TRUE(s[1].isDiscarded);
    // Compared with a fresh object, so no name, group or discard mark may be copied to the right
    // half.
    EXPECT_EQ(s[2], SegmentProperties(2));
    EXPECT_EQ(s[3].name, QStringLiteral("Tail"));
}

TEST_F(CutPointStoreEditing, CutsCloserThanATenthOfASecondAreRefusedButStillPause)
{
    build({10});
    const int history = store->historyCount();
    player.playing = true;
    // 10.05 is 0.05 from the cut at 10 and is refused; 10.15 further down is 0.15 away and is
    // accepted.
    addAt(10.05);
    EXPECT_EQ(store->cutPoints(), QList<double>{10});
    EXPECT_EQ(store->historyCount(), history);
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(player.seeks.last(), 10.05);

    addAt(10.15);
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 10.15}));
    EXPECT_EQ(store->segments().size(), 3);
}

// A cut at either end of the video would make a segment of (almost) no length,
// which nothing can be exported from.
TEST_F(CutPointStoreEditing, CutsWithinATenthOfASecondOfEitherEndAreRefusedButStillPause)
{
    struct Case {
        double time;
        bool accepted;
    };
    // The video is 100 long, so 99.85 leaves 0.15 before the end and passes, while 99.95 leaves
    // 0.05 and does not. 100.5 covers a time past the end.
    const Case cases[] = {{0, false}, {0.05, false}, {0.15, true}, {50, true},
                          {99.85, true}, {99.95, false}, {100, false}, {100.5, false}};
    for (const Case &c : cases) {
        // Also empties the history, which lets the loop expect exactly 1 or 0 steps.
        store->resetState();
        player.playing = true;
        addAt(c.time);
        EXPECT_EQ(store->cutPoints(), c.accepted ? QList<double>{c.time} : QList<double>{}) << c.time;
        EXPECT_EQ(store->historyCount(), c.accepted ? 1 : 0) << c.time;
        EXPECT_FALSE(player.playing) << c.time;
        EXPECT_EQ(player.seeks.last(), c.time);
    }
}

TEST_F(CutPointStoreEditing, WithNoVideoLoadedNoCutIsAdded)
{
    player.length = 0;
    addAt(0);
    addAt(5);
    EXPECT_TRUE(store->cutPoints().isEmpty());
    EXPECT_EQ(store->historyCount(), 0);
}

TEST_F(CutPointStoreEditing, RemovingKeepsTheChosenSidesProperties)
{
    // The argument names the side that is dropped: cut 1 lies at 20 between S1 and S2, so -1 drops
    // S1 and keeps S2, and 1 does the reverse.
    for (int remove : {-1, 1}) {
        store->resetState();
        build({10, 20, 30});
        for (int i = 0; i < 4; ++i)
            store->setSegmentName(i, QStringLiteral("S%1").arg(i));
        store->removeCutPoint(1, remove);
        EXPECT_EQ(store->cutPoints(), (QList<double>{10, 30}));
        const auto expected = remove == -1 ? QStringLiteral("S2") : QStringLiteral("S1");
        EXPECT_EQ(store->segments()[1].name, expected) << remove;
        EXPECT_EQ(store->segments()[2].name, QStringLiteral("S3"));
        // S3 had id 3 and is renumbered to its new position.
        EXPECT_EQ(store->segments()[2].id, 2);
    }
}

TEST_F(CutPointStoreEditing, InvalidRemovalsChangeNothing)
{
    build({10, 20});
    const int history = store->historyCount();
    // With two cuts the valid indexes are 0 and 1 and the valid sides -1 and 1; each pair breaks
    // one of these, with index 2 just past the end.
    for (auto [index, remove] : std::vector<std::pair<int, int>>{{1, 0}, {-1, 1}, {2, 1}, {0, 2}, {100, -1}})
        store->removeCutPoint(index, remove);
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20}));
    EXPECT_EQ(store->historyCount(), history);
}

TEST_F(CutPointStoreEditing, ClearingAll)
{
    store->setSegmentName(0, QStringLiteral("Whole"));
    store->clearAllCutPoints();
    EXPECT_EQ(store->segments()[0].name, QStringLiteral("Whole")) << "nothing to clear keeps the single segment";

    build({10, 20, 30});
    // The nearest cut to 21 is the one at 20, so the shortcut selects it and enters move mode.
    // Clearing must then reset the selection and the mode, which would otherwise refer to a cut
    // that is gone.
    player.time = 21;
    store->handleMoveCutPointShortcut();
    store->setShowPopover(true);
    store->clearAllCutPoints();
    EXPECT_TRUE(store->cutPoints().isEmpty());
    EXPECT_EQ(store->segments(), QList<SegmentProperties>{SegmentProperties(0)});
    EXPECT_EQ(store->selectedCutPointIndex(), -1);
    EXPECT_FALSE(store->isCutPointEditMode());
    EXPECT_FALSE(store->showPopover());
    store->undoCutPoint();
    // Clearing is a single step, so one undo brings back all three cuts.
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20, 30}));
}

TEST_F(CutPointStoreEditing, HistoryHoldsAHundredSteps)
{
    // 101 undoable changes.
    for (int i = 0; i < 101; ++i)
        addAt(1 + i * 0.5);
    // The cuts run from 1 to 51 in steps of 0.5, far enough apart for each to be accepted. The
    // 101st step pushes out the oldest one.
    EXPECT_EQ(store->historyCount(), 100);
    int undone = 0;
    while (store->historyCount() > 0) {
        store->undoCutPoint();
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    // The state before the first change (no cut) is out of reach.
    EXPECT_EQ(store->cutPoints(), QList<double>{1});
    store->undoCutPoint(); // empty history: nothing
    EXPECT_EQ(store->cutPoints(), QList<double>{1});
    EXPECT_EQ(store->redoCount(), 100);
    store->redoCutPoint();
    // The first redo brings back the cut at 1.5 beside the one at 1.
    EXPECT_EQ(store->cutPoints().size(), 2);
}

TEST_F(CutPointStoreEditing, NewChangeAfterUndoDropsRedo)
{
    build({10});
    store->undoCutPoint();
    addAt(50);
    store->redoCutPoint();
    EXPECT_EQ(store->cutPoints(), QList<double>{50});
    EXPECT_EQ(store->redoCount(), 0);
}

TEST_F(CutPointStoreEditing, UndoRevertsChangesThatRecordedNoStepOfTheirOwn)
{
    build({10});
    // Neither mark records a step. Undo goes back to the state before the cut, so the marks
    // disappear; redo must return the state as it was when undo was called, marks included, not as
    // it was just after the cut.
    store->markVideoExported(1);
    store->markAudioExported(0);
    store->undoCutPoint();
    ASSERT_EQ(store->segments().size(), 1);
    EXPECT_FALSE(store->segments()[0].audioExported);
    store->redoCutPoint();
    EXPECT_TRUE(store->segments()[1].videoExported);
    EXPECT_TRUE(store->segments()[0].audioExported);
}

TEST_F(CutPointStoreEditing, SegmentsFollowTheDuration)
{
    build({25, 75});
    QList<CutSegment> segments = store->cutSegments();
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[1], (CutSegment{1, 25, 75, 50}));
    EXPECT_EQ(segments[2], (CutSegment{2, 75, 100, 25}));
    // The cuts at 25 and 75 are still stored, but without a length there is no end for the last
    // segment, and the list is empty.
    player.length = 0;
    EXPECT_TRUE(store->cutSegments().isEmpty());
    EXPECT_EQ(store->activeSegmentIndex(), -1);
}

TEST_F(CutPointStoreEditing, SignalsFireOnlyOnRealChange)
{
    QSignalSpy cuts(store.get(), &CutPointStore::cutPointsChanged);
    QSignalSpy segments(store.get(), &CutPointStore::segmentsChanged);
    QSignalSpy selection(store.get(), &CutPointStore::selectedCutPointIndexChanged);
    addAt(10);
    EXPECT_EQ(cuts.count(), 1);
    EXPECT_EQ(segments.count(), 1);
    addAt(10.01); // refused
    // The segment has no name yet, so clearing it changes nothing. The group and the jump to 50,
    // which has no cut nearby, must stay silent as well.
    store->setSegmentName(0, std::nullopt);
    store->setSegmentGroup(0, QStringLiteral("AB"));
    store->goToCutPoint(50, true);
    EXPECT_EQ(cuts.count(), 1);
    EXPECT_EQ(segments.count(), 1);
    EXPECT_EQ(selection.count(), 0);
    store->goToCutPoint(10.02, true);
    EXPECT_EQ(selection.count(), 1);
    store->resetState();
    // The second reset finds nothing to clear, so the count goes from 1 to 2 and not to 3.
    store->resetState();
    EXPECT_EQ(cuts.count(), 2);
}

TEST_F(CutPointStoreEditing, WithoutAPlayerNothingHappens)
{
    // Constructed without a player: queries answer with -1, 0 or an outcome that says nothing was
    // found, and asking for a save leaves none pending.
    CutPointStore bare;
    bare.addCutPoint();
    EXPECT_FALSE(bare.handleMoveCutPointShortcut());
    EXPECT_EQ(bare.moveNearestCutPointToCurrentTime(), CutPointStore::MoveNearestCutPointOutcome::noMovableCutPoint);
    EXPECT_EQ(bare.activeSegmentIndex(), -1);
    EXPECT_EQ(bare.markTargetSegmentIndex(), -1);
    EXPECT_EQ(bare.utilizationRate(), 0);
    EXPECT_EQ(AsyncTest::run(bare.loadProject()), ProjectLoadResult::noFile());
    bare.scheduleProjectSave();
    EXPECT_FALSE(bare.hasPendingSave());
}
