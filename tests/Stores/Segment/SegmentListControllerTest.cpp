/*
 * Puts a segment list controller on top of a real cut-point store and checks the store, the list
 * model and the recorded export calls after user actions. The fixture cuts the video first and
 * builds the controller afterwards, so each test starts from a model that already shows four
 * segments and three seams. Edits go in through the controller or straight into the store, and the
 * model has to follow both. Tests that move the player set its time by hand and then ask the store
 * to update the highlight, which is what reaches the controller.
 */
#include "support/CutPointStoreFixture.h"
#include "support/FakeSegmentExportRequester.h"

#include "Foundation/SerialFileWriter.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Segment/SegmentListController.h"
#include "Stores/Segment/SegmentListModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace Keys = L10nKeys::SegmentList;

// A 100 s video cut at 10, 20 and 30: four segments, items row/seam alternating.
class SegmentListControllerTest : public CutPointStoreTestBase
{
protected:
    void SetUp() override
    {
        // The base class holds the store and the player, so its set-up runs before the cuts are
        // built and before the controller is given their addresses.
        CutPointStoreTestBase::SetUp();
        build({10, 20, 30});
        controller = std::make_unique<SegmentListController>(store.get(), &player);
        controller->setExportRequester(&exports);
    }

    // Flattens the model into one string, so a single comparison checks the order, the segment ids
    // and the cut-point indexes together: r is a segment row, s a seam. Each item leaves a space
    // behind it, which the trim takes off at the end.
    QString kinds() const
    {
        QString out;
        SegmentListModel *m = controller->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const SegmentListModel::Item it = m->item(r);
            out += it.isSeam ? QStringLiteral("s%1 ").arg(it.cutPointIndex) : QStringLiteral("r%1 ").arg(it.segment.id);
        }
        return out.trimmed();
    }

    FakeSegmentExportRequester exports;
    // Declared after the fake requester, so it is destroyed first and never outlives the object it
    // was pointed at.
    std::unique_ptr<SegmentListController> controller;
};

TEST_F(SegmentListControllerTest, ModelFollowsEditsWithRangesNotResets)
{
    SegmentListModel *m = controller->model();
    EXPECT_EQ(kinds(), QStringLiteral("r0 s0 r1 s1 r2 s2 r3"));
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);

    addAt(15); // splits segment 1
    ASSERT_EQ(inserted.size(), 1);
    // rowsInserted carries the parent, the first row and the last row. Both ends are inclusive,
    // hence the + 1.
    EXPECT_EQ(inserted[0][2].toInt() - inserted[0][1].toInt() + 1, 2) << "one row and one seam";
    EXPECT_EQ(kinds(), QStringLiteral("r0 s0 r1 s1 r2 s2 r3 s3 r4"));
    // Rows and seams alternate, so segment n sits at item 2n. With cuts at 10, 15, 20 and 30, item
    // 4 is segment 2 from 15 to 20, and item 8 is the last segment, ending with the video.
    EXPECT_EQ(m->item(4).segment.start, 15);
    EXPECT_EQ(m->item(8).segment.end, 100);

    store->removeCutPoint(0, 1); // merges segments 0 and 1
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(kinds(), QStringLiteral("r0 s0 r1 s1 r2 s2 r3"));
    // The cut at 10 is gone and 15 is now the first one, so the first segment runs from 0 to 15.
    EXPECT_EQ(m->item(0).segment.end, 15);

    store->clearAllCutPoints();
    EXPECT_EQ(kinds(), QStringLiteral("r0"));
    store->undoCutPoint();
    EXPECT_EQ(kinds(), QStringLiteral("r0 s0 r1 s1 r2 s2 r3"));
    // A model reset makes a view drop its selection and rebuild its rows, so the split, the merge,
    // the clearing and the undo must all be told as row changes.
    EXPECT_EQ(resets.size(), 0);

    // Whatever the edit, the model matches the store afterwards.
    const QList<CutSegment> segments = store->cutSegments();
    // The sizes are compared first, so the loop below cannot ask the model for a segment it does
    // not have.
    ASSERT_EQ(m->segmentCount(), segments.size());
    for (qsizetype i = 0; i < segments.size(); ++i)
        EXPECT_EQ(m->item(SegmentListModel::rowOfSegment(int(i))).segment, segments[i]);
}

TEST_F(SegmentListControllerTest, SeamPreviewMarksKeptAndAbsorbedRows)
{
    // Seam 1 lies between segments 1 and 2. Keeping the upper one keeps 1 and absorbs 2; keeping
    // the lower one swaps the two roles.
    struct Case {
        SegmentMergePreview preview;
        int kept, absorbed;
        const L10nKey &absorbText;
    } cases[] = {{SegmentMergePreview::keepUpper, 1, 2, Keys::mergeAbsorbUpper},
                 {SegmentMergePreview::keepLower, 2, 1, Keys::mergeAbsorbLower}};
    for (const Case &c : cases) {
        controller->handleSeamHover(1, true);
        controller->updateSeamPreview(1, c.preview);
        EXPECT_EQ(controller->mergeRole(c.kept), SegmentMergeRole::keep);
        EXPECT_EQ(controller->mergeRole(c.absorbed), SegmentMergeRole::absorb);
        // Segment 0 does not touch seam 1, so it has no part in the merge.
        EXPECT_EQ(controller->mergeRole(0), std::nullopt);
        EXPECT_EQ(controller->model()->item(SegmentListModel::rowOfSegment(c.kept)).mergeFlagText,
                  L10n::text(Keys::mergeKeep));
        EXPECT_EQ(controller->mergeFlagText(c.absorbed), L10n::text(c.absorbText));
        controller->updateSeamPreview(1, std::nullopt);
        EXPECT_EQ(controller->seamInteraction(), (SegmentSeamInteraction{1, std::nullopt})) << "still hovered";
    }
    // Entering seam 2 before seam 1 reports leaving keeps seam 2.
    controller->handleSeamHover(2, true);
    controller->handleSeamHover(1, false);
    EXPECT_EQ(controller->seamInteraction(), (SegmentSeamInteraction{2, std::nullopt}));
    addAt(50);
    EXPECT_EQ(controller->seamInteraction(), std::nullopt) << "a change of the segment count ends the hover";
}

// requestMerge() only opens the question, and the store changes in confirmMerge(). The second
// argument is the direction: 1 merges the lower segment into the upper one, -1 the upper into the
// lower. The message names the segment that disappears first.
TEST_F(SegmentListControllerTest, MergeAsksThenRemovesTheCutPointInTheChosenDirection)
{
    store->setSegmentName(1, QStringLiteral("A"));
    store->setSegmentName(2, QStringLiteral("B"));
    controller->handleSeamHover(1, true);
    controller->updateSeamPreview(1, SegmentMergePreview::keepUpper);
    controller->requestMerge(1, 1);
    EXPECT_EQ(controller->seamInteraction(), std::nullopt);
    ASSERT_TRUE(controller->confirmingDelete());
    EXPECT_EQ(controller->confirmingDelete()->message(), L10n::text(Keys::mergeBackward, {"B", "A"}));
    controller->confirmMerge();
    // Index 1 is the cut at 20, so 10 and 30 are left.
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 30}));
    EXPECT_EQ(store->segmentDisplayName(1), QStringLiteral("A")) << "the upper segment keeps its name";
    EXPECT_FALSE(controller->confirmingDelete());

    controller->requestMerge(0, -1);
    EXPECT_EQ(controller->confirmingDelete()->message(),
              L10n::text(Keys::mergeForward, {store->segmentDisplayName(0), "A"}));
    controller->cancelMerge();
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 30}));
}

TEST_F(SegmentListControllerTest, MergeAtASeamThatNoLongerExistsDoesNothing)
{
    controller->requestMerge(7, 1);
    EXPECT_FALSE(controller->confirmingDelete()) << "no such seam";

    controller->requestMerge(2, 1);
    // The question was about index 2. With one of three cut points gone only 0 and 1 are left, so
    // confirming must neither remove a neighbour nor add a step to the history.
    store->removeCutPoint(0, 1); // the list changes under the dialog
    const QList<double> before = store->cutPoints();
    const int history = store->historyCount();
    controller->confirmMerge();
    EXPECT_EQ(store->cutPoints(), before);
    EXPECT_EQ(store->historyCount(), history);
}

TEST_F(SegmentListControllerTest, RenameTrimsAndStoresNoNameForBlankOrDefault)
{
    const QString defaultName = store->segmentDisplayName(1);
    // The cases run on the same segment one after the other, so the blank name also has to remove
    // the "Intro" stored before it.
    struct Case {
        QString typed;
        std::optional<QString> stored;
    } cases[] = {{QStringLiteral("  Intro\t"), QStringLiteral("Intro")},
                 {QStringLiteral("   "), std::nullopt},
                 {defaultName, std::nullopt}};
    for (const Case &c : cases) {
        controller->beginRename(1);
        EXPECT_EQ(controller->renamingSegmentId(), 1);
        controller->commitRename(1, c.typed);
        EXPECT_EQ(store->segments()[1].name, c.stored) << c.typed.toStdString();
        EXPECT_FALSE(controller->renamingSegmentId());
    }
}

TEST_F(SegmentListControllerTest, ClearAllTellsTheCountAndOneUndoRestores)
{
    EXPECT_EQ(controller->clearAllMessage(), L10n::text(Keys::clearCutPointsMessage, {3}));
    controller->clearAllCutPoints();
    EXPECT_TRUE(store->cutPoints().isEmpty());
    store->undoCutPoint();
    EXPECT_EQ(store->cutPoints(), (QList<double>{10, 20, 30}));
}

TEST_F(SegmentListControllerTest, ExportActionsReportInsteadOfStartingNothing)
{
    controller->handleExportSegment(2);
    controller->handleBatchExport();
    EXPECT_EQ(exports.calls, (QStringList{"video 2", "batch"}));
    EXPECT_TRUE(controller->isBatchExportAvailable());

    // Every segment discarded: nothing to export, and the list says so.
    for (int i = 0; i < 4; ++i)
        store->toggleDiscardSegment(i);
    EXPECT_FALSE(controller->isBatchExportAvailable());
    EXPECT_EQ(controller->batchExportHelp(), L10n::text(Keys::noExportableBatch));
    controller->handleBatchExport();
    EXPECT_EQ(controller->exportError(), L10n::text(Keys::noExportableBatch));
    // Still the two calls from the start: the refused batch never reached the requester.
    EXPECT_EQ(exports.calls.size(), 2);
    // Clears the message, so the one checked next can only come from the audio actions.
    controller->clearExportError();

    player.path.clear(); // no video open
    controller->handleExtractSegmentAudio(0);
    controller->handleExtractAudio();
    EXPECT_EQ(controller->exportError(), L10n::text(Keys::needVideo));
    EXPECT_EQ(exports.calls.size(), 2);
}

TEST_F(SegmentListControllerTest, FollowScrollSkipsOnceAfterAListJump)
{
    QSignalSpy scrolls(controller.get(), &SegmentListController::scrollToSegmentRequested);
    player.time = 5;
    store->updateActiveSegmentHighlight();
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_EQ(scrolls[0][0].toInt(), 0);

    // 25 s lies in segment 2, so the highlight leaves segment 0, but the list started this jump
    // itself and must not scroll.
    controller->jump(25, false); // the row's time button: keep the position
    store->updateActiveSegmentHighlight();
    EXPECT_EQ(scrolls.size(), 1);
    // 35 s is in the last segment, a second change that no list action caused, so the list follows
    // again.
    player.time = 35;
    store->updateActiveSegmentHighlight();
    EXPECT_EQ(scrolls.size(), 2) << "only one change is skipped";

    // A jump inside the active segment brings no change: no flag is left to
    // swallow the next, unrelated follow scroll.
    controller->jump(36, false);
    EXPECT_TRUE(store->segmentSkip());
    player.time = 5;
    store->updateActiveSegmentHighlight();
    EXPECT_EQ(scrolls.size(), 3);
}

// Opening the picker of row 3 replaces that of row 2. The close of row 2 arrives afterwards and
// names a row that is no longer the open one, so it must not shut the new picker.
TEST_F(SegmentListControllerTest, GroupPickerIgnoresALateCloseFromAnotherRow)
{
    controller->setGroupPickerOpen(2, true);
    controller->setGroupPickerOpen(3, true);
    controller->setGroupPickerOpen(2, false);
    EXPECT_EQ(controller->groupPickerSegmentId(), 3);
}

TEST_F(SegmentListControllerTest, SaveAsPresetAndApplyLeavesTheSegmentAloneWhenThePresetIsNotWritten)
{
    QTemporaryDir presetsDir;
    const QString presetFile = presetsDir.filePath(QStringLiteral("presets.json"));
    UserPresetStore presets(presetFile, std::make_shared<SerialFileWriter>());
    controller->setPresetStore(&presets);
    SegmentExportSettings settings;
    settings.type = ExportType::custom;

    controller->openCustomParams(1);
    // The settings go in as custom, but the segment ends up with a user preset: the preset is
    // written first and the segment is then pointed at it.
    ASSERT_TRUE(AsyncTest::run(controller->savePresetAndApply(1, QStringLiteral("Web"), settings)));
    ASSERT_TRUE(store->segments()[1].exportSettings);
    EXPECT_EQ(store->segments()[1].exportSettings->type, ExportType::userPreset);
    EXPECT_FALSE(controller->customParamsTarget()) << "the sheet closes";

    // A folder where the file goes: the write fails.
    ASSERT_TRUE(QFile::remove(presetFile));
    // The file written above has to go first, because a folder cannot be made at a path that a
    // file still holds.
    ASSERT_TRUE(QDir().mkpath(presetFile));
    controller->openCustomParams(2);
    EXPECT_FALSE(AsyncTest::run(controller->savePresetAndApply(2, QStringLiteral("Lost"), settings)));
    EXPECT_FALSE(store->segments()[2].exportSettings) << "no segment points at a preset that is not on disk";
    EXPECT_TRUE(controller->exportError());
    EXPECT_EQ(controller->customParamsTarget(), 2) << "the sheet stays open for another try";
}
