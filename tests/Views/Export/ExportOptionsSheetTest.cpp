/*
 * Runs the whole export options sheet against a fake workflow that records what the sheet asks for
 * and lets the test decide when each destination plan arrives. The sheet asks for a plan when it
 * opens and again when a choice, preference or request changes; the test answers by index, and the
 * sheet applies the plan once the event loop resumes the waiting coroutine. Export and cancel end
 * in recorded callbacks. The workflow has to outlive the sheet, which holds pointers and callbacks
 * into it, so each test declares it first.
 */
#include "Localization/LanguagePackCatalog.h"
#include "support/AsyncTest.h"
#include "support/FakeFileDialogService.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportOptions.h"
#include "Localization/LocalizationStore.h"
#include "Planning/ExportDestinationPlanner.h"
#include "Stores/Export/ExportPreferences.h"
#include "Views/Export/ExportDestinationPreviewView.h"
#include "Views/Export/ExportOptionsArchiveSection.h"
#include "Views/Export/ExportOptionsDirectorySection.h"
#include "Views/Export/ExportOptionsSheet.h"

#include "support/WidgetTexts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoroFuture>
#include <QFile>
#include <QLabel>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace K = L10nKeys::ExportOptions;

namespace {

// Three segments with ids 0, 1 and 2 in group B, no group and group A, all of one spec. B comes
// before A so that a list in order of appearance can be told from a sorted one, and the ungrouped
// segment gives the root folder a file.
ExportRequest groupedBatch()
{
    ExportRequest r;
    r.kind = ExportRequestKind::batch();
    const QList<std::optional<QString>> groups = {QStringLiteral("B"), std::nullopt, QStringLiteral("A")};
    for (int i = 0; i < groups.size(); ++i) {
        ExportRequestItem item;
        item.segmentId = i;
        item.groupId = groups[i];
        item.spec = ExportSpecDescriptor{ExportSpecKey::type(ExportType::master), std::nullopt};
        r.items.append(item);
    }
    // Has to agree with the items above, two of which carry a group.
    r.hasGroupedSegments = true;
    return r;
}

// The workflow as the dialog sees it: plans answered by the test, in any order.
class Workflow
{
public:
    // One plan the sheet has asked for, with the options as they stood at that moment. The promise
    // sits behind a shared pointer because QPromise can only be moved, while the list needs
    // copyable elements.
    struct Planning {
        ExportRequest request;
        ExportDestinationOptions options;
        std::shared_ptr<QPromise<ExportDestinationPreview>> promise;
    };

    ExportPreferences preferences;
    FakeFileDialogService dialogs;
    // A real, existing folder, so the default destination counts as writable.
    QTemporaryDir base;
    // In the order asked for; the index is what answer() takes.
    QList<Planning> plannings;
    QList<ExportDestinationOptions> preflights;
    int cancels = 0;
    // Plans handed back to the dialog; shared with the waiting coroutines,
    // which may resume after the test is over.
    std::shared_ptr<int> delivered = std::make_shared<int>(0);

    ~Workflow()
    {
        // Plans still asked for are answered, so no wait is left on a cancelled future.
        for (const auto &p : std::as_const(plannings)) {
            // Plans that answer() has already finished are left alone.
            if (!p.promise->future().isFinished()) {
                p.promise->addResult(ExportDestinationPreview());
                p.promise->finish();
            }
        }
    }

    // The returned environment points at this object's members and its callbacks capture this
    // object, so it must not be used after the workflow is gone.
    ExportOptionsEnvironment environment()
    {
        ExportOptionsEnvironment env;
        env.preferences = &preferences;
        env.fileDialogs = &dialogs;
        env.defaultBaseDirectory = [this] { return base.path(); };
        env.videoBaseName = [] { return QStringLiteral("clip"); };
        env.makeDestinationPreview = [this](const ExportRequest &request, const ExportDestinationOptions &options) {
            auto promise = std::make_shared<QPromise<ExportDestinationPreview>>();
            promise->start();
            // Recorded before the wait begins, so the test can find the request and answer it at
            // any later time.
            plannings.append({request, options, promise});
            QFuture<ExportDestinationPreview> future = promise->future();
            // Captureless: the coroutine keeps only its parameters.
            auto wait = [](QFuture<ExportDestinationPreview> f,
                           std::shared_ptr<int> delivered) -> QCoro::Task<ExportDestinationPreview> {
                // Suspends here until the test finishes the promise.
                ExportDestinationPreview preview = co_await f;
                // Counts arrivals whether or not the sheet uses the plan, which is the only way a
                // test can tell that a dropped plan has come in.
                ++*delivered;
                co_return preview;
            };
            return wait(future, delivered);
        };
        env.beginPreflight = [this](const ExportDestinationOptions &options) { preflights.append(options); };
        env.cancelPendingExport = [this] { ++cancels; };
        return env;
    }

    // Answers planning `index` with the real plan of its options.
    void answer(int index)
    {
        // The index must be that of a plan already asked for. Since the options are those of the
        // request, answering an old index gives the plan of the old choices.
        const Planning &p = plannings.at(index);
        QList<ExportDestinationItem> items;
        for (const auto &item : p.request.items)
            items.append({item.segmentId, item.groupId, item.spec ? std::optional(item.spec->key) : std::nullopt});
        ExportDestinationPreview preview;
        preview.plan = ExportDestinationPlanner::makePlan(p.options, {{"A", "A"}, {"B", "B"}},
                                                          {{ExportSpecKey::type(ExportType::master), "Master"}}, items);
        // Gives the spec the display name that the sheet's chip shows.
        preview.specFolderNames.insert(ExportSpecKey::type(ExportType::master), QStringLiteral("Master"));
        p.promise->addResult(preview);
        // Finishing the promise is what lets the waiting coroutine go on.
        p.promise->finish();
    }
};

} // namespace

TEST(ExportOptionsSheet, FirstPlanEnablesExportWithItsCounts)
{
    Workflow workflow;
    ExportOptionsSheet sheet(groupedBatch(), workflow.environment());
    sheet.show();
    ASSERT_EQ(workflow.plannings.size(), 1);
    EXPECT_TRUE(workflow.plannings[0].options.organizeByGroup); // starts from the request
    EXPECT_EQ(sheet.footerLabel()->text(), L10n::text(K::computing));
    EXPECT_FALSE(sheet.exportButton()->isEnabled());

    // Attached before the answer, so the signal cannot be missed.
    QSignalSpy applied(&sheet, &ExportOptionsSheet::previewApplied);
    workflow.answer(0);
    // answer() only finishes the future; the plan is applied while wait() runs the event loop. The
    // wait gives up after 20 seconds.
    ASSERT_TRUE(applied.wait(20000));
    EXPECT_FALSE(sheet.isComputingPreview());
    EXPECT_TRUE(sheet.exportButton()->isEnabled());
    // Three files: root, A and B below clip/.
    EXPECT_EQ(sheet.footerLabel()->text(), L10n::text(K::footerSummary, {3, 3}));
    // Only A and B get a row, while the footer's three folders include the root.
    EXPECT_EQ(sheet.previewView()->shownRows().size(), 2);
    // Chips keep the order in which the groups appear in the request.
    EXPECT_EQ(ExportOptionsArchiveSection::chipTexts(sheet.archiveSection()->groupChips()), (QStringList{"B", "A"}));
    EXPECT_EQ(ExportOptionsArchiveSection::chipTexts(sheet.archiveSection()->specChips()), QStringList{"Master"});
}

TEST(ExportOptionsSheet, OnlyThePlanOfTheLatestChoicesIsApplied)
{
    Workflow workflow;
    ExportOptionsSheet sheet(groupedBatch(), workflow.environment());
    sheet.show();
    QSignalSpy applied(&sheet, &ExportOptionsSheet::previewApplied);
    workflow.answer(0);
    ASSERT_TRUE(applied.wait(20000));

    // Two quick changes: each starts a plan; the earlier one arrives last.
    sheet.archiveSection()->specBox()->click();
    sheet.archiveSection()->groupBox()->click();
    // The opening plan plus one for each click; requests are not merged while an earlier one is
    // still open.
    ASSERT_EQ(workflow.plannings.size(), 3);
    EXPECT_TRUE(workflow.plannings[1].options.organizeBySpec);
    EXPECT_FALSE(workflow.plannings[2].options.organizeByGroup);
    EXPECT_TRUE(sheet.isComputingPreview());
    // Export stays off while a plan is open, even though the first plan is still at hand.
    EXPECT_FALSE(sheet.exportButton()->isEnabled());

    workflow.answer(2);
    ASSERT_TRUE(applied.wait(20000));
    // Kept to compare with after the stale plan has arrived.
    const auto latest = sheet.preview();
    workflow.answer(1);
    // The stale plan is dropped when it arrives.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return *workflow.delivered == 3; }));
    // The opening plan and the latest one; the late answer must not add a third signal.
    EXPECT_EQ(applied.size(), 2);
    EXPECT_EQ(sheet.preview(), latest);
    // Segment 2 is in group A, but grouping is off and filing by spec is on in the latest choices.
    // The stale plan still had grouping on, so its path would contain A as well.
    EXPECT_EQ(sheet.preview()->plan.directories.value(2), workflow.base.path() + QStringLiteral("/clip/Master"));
}

TEST(ExportOptionsSheet, CancelDropsTheRequestAndExportHandsOverTheOptions)
{
    Workflow workflow;
    ExportOptionsSheet sheet(groupedBatch(), workflow.environment());
    sheet.show();
    QSignalSpy applied(&sheet, &ExportOptionsSheet::previewApplied);
    workflow.answer(0);
    ASSERT_TRUE(applied.wait(20000));

    sheet.cancelButton()->click();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    // The button and Escape each report a cancel, and the sheet stays usable for the export steps
    // below.
    EXPECT_EQ(workflow.cancels, 2);
    EXPECT_TRUE(workflow.preflights.isEmpty());

    QTest::keyClick(&sheet, Qt::Key_Return);
    sheet.exportButton()->click();
    // Return and the button each start one export.
    ASSERT_EQ(workflow.preflights.size(), 2);
    const ExportDestinationOptions &options = workflow.preflights[0];
    EXPECT_EQ(options.baseDirectory, workflow.base.path());
    EXPECT_TRUE(options.appendVideoNameFolder);
    EXPECT_EQ(options.videoBaseName, QStringLiteral("clip"));
    // Grouping comes on with the request's grouped segments, while filing by spec stays off at the
    // default preferences.
    EXPECT_TRUE(options.organizeByGroup);
    EXPECT_FALSE(options.organizeBySpec);
}

TEST(ExportOptionsSheet, ChosenFolderResetAndUnwritableFolder)
{
    Workflow workflow;
    ExportOptionsSheet sheet(groupedBatch(), workflow.environment());
    sheet.show();
    QSignalSpy applied(&sheet, &ExportOptionsSheet::previewApplied);
    workflow.answer(0);
    ASSERT_TRUE(applied.wait(20000));
    EXPECT_FALSE(sheet.directorySection()->resetButton()->isEnabled());

    // Unticking by-group at the default preferences leaves Reset disabled.
    sheet.archiveSection()->groupBox()->click();
    EXPECT_FALSE(sheet.directorySection()->resetButton()->isEnabled());

    QTemporaryDir chosen;
    // Answers are used up in order: the first chooser is cancelled and the second returns the
    // folder.
    workflow.dialogs.directoryAnswers = {std::nullopt, chosen.path()};
    sheet.directorySection()->changeButton()->click(); // cancelled: nothing changes
    EXPECT_FALSE(workflow.preferences.baseDirectory());
    sheet.directorySection()->changeButton()->click();
    ASSERT_EQ(workflow.dialogs.directoryRequests.size(), 2);
    // With no folder chosen yet, the chooser opens at the default one.
    EXPECT_EQ(workflow.dialogs.directoryRequests[0].defaultDirectory, workflow.base.path());
    EXPECT_EQ(sheet.options().baseDirectory, chosen.path());
    // Choosing a folder also turns off the extra folder named after the video.
    EXPECT_FALSE(sheet.options().appendVideoNameFolder);
    EXPECT_TRUE(sheet.directorySection()->resetButton()->isEnabled());
    // The new folder leads to a new plan without any further step.
    EXPECT_EQ(workflow.plannings.last().options.baseDirectory, chosen.path());

    sheet.directorySection()->resetButton()->click();
    EXPECT_FALSE(workflow.preferences.baseDirectory());
    EXPECT_TRUE(workflow.preferences.appendVideoNameFolder());
    // Reset also brings back grouping, which was unticked above.
    EXPECT_TRUE(sheet.organizeByGroup());

    // A folder that vanished disables Export; the rest keeps working.
    workflow.answer(int(workflow.plannings.size()) - 1);
    ASSERT_TRUE(applied.wait(20000));
    EXPECT_TRUE(sheet.exportButton()->isEnabled());
    const QString gone = chosen.path() + QStringLiteral("/gone");
    // Changed in the preferences rather than through the sheet, which has to notice it and ask for
    // another plan. The folder was never created.
    workflow.preferences.selectBaseDirectory(gone);
    workflow.answer(int(workflow.plannings.size()) - 1);
    ASSERT_TRUE(applied.wait(20000));
    // A plan has arrived, but that is not enough: the destination must be writable too.
    EXPECT_FALSE(sheet.exportButton()->isEnabled());
    EXPECT_TRUE(sheet.directorySection()->notWritableBanner()->isVisible());
    sheet.exportButton()->click();
    // A click on a disabled button does nothing, so no options are handed over.
    EXPECT_TRUE(workflow.preflights.isEmpty());
}

TEST(ExportOptionsSheet, WholeAudioCannotBeFiledBySpecAndANewRequestReplans)
{
    Workflow workflow;
    workflow.preferences.setOrganizeBySpec(true);
    ExportRequest audio;
    audio.kind = ExportRequestKind::wholeAudio();
    audio.hasAudio = true;
    ExportOptionsSheet sheet(audio, workflow.environment());
    sheet.show();
    // The preference is on, but the options in effect leave it out, because whole audio has no
    // spec to file by. The box goes on showing the preference.
    EXPECT_FALSE(sheet.options().organizeBySpec);
    EXPECT_TRUE(sheet.archiveSection()->specBox()->isChecked());
    EXPECT_FALSE(sheet.archiveSection()->specBox()->isEnabled());
    EXPECT_EQ(sheet.summaryLabel()->text(), L10n::text(K::summaryAudio));

    sheet.setRequest(groupedBatch());
    ASSERT_EQ(workflow.plannings.size(), 2);
    // The stored preference was never cleared, so it takes effect as soon as a request allows it.
    EXPECT_TRUE(workflow.plannings[1].options.organizeBySpec);
}

// Every one-line text of the sheet fits the label that shows it, in each
// language: none is cut off mid-letter (shortened ones end in an ellipsis).
TEST(ExportOptionsSheet, NoOneLineTextIsCutOffInAnyLanguage)
{
    const LocalizationStore::Selection before = LocalizationStore::shared().selection();
    for (const QString &language : LanguagePackCatalog::builtInIDs()) {
        SCOPED_TRACE(language.toStdString());
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(language));
        // A fresh workflow and sheet for each language, so the plan count starts from zero and no
        // text is left from the previous one.
        Workflow workflow;
        ExportOptionsSheet sheet(groupedBatch(), workflow.environment());
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        QSignalSpy applied(&sheet, &ExportOptionsSheet::previewApplied);
        ASSERT_EQ(workflow.plannings.size(), 1);
        // The plan is applied before measuring, so that the footer, chips and tree hold their real
        // texts rather than the computing state.
        workflow.answer(0);
        ASSERT_TRUE(applied.wait(20000));
        // Lets the layout settle around the new texts before the labels are measured.
        QCoreApplication::processEvents();
        // The title bar names the sheet in the chosen language, not the app.
        EXPECT_EQ(sheet.windowTitle(), L10n::text(L10nKeys::ExportOptions::title));
        const QStringList cut = cutOffOneLineLabels(&sheet);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
    }
    LocalizationStore::shared().setSelection(before);
}
