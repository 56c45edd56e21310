// The export views as the main window shows them: the options dialog while
// the store holds a request, and the progress panel in a dialog layer during
// and after a real run of ffmpeg on a generated clip.
#include "DesignSystem/Components/AppButton.h"
#include "Infrastructure/AppDependencies.h"
#include "Platform/Widgets/ModalSurface.h"
#include "Stores/ExportStore.h"
#include "Stores/VideoChangeHandler.h"
#include "Stores/VideoStore.h"
#include "Views/App/DialogLayerStack.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Export/ExportOptionsSheet.h"
#include "Views/Export/ExportWorkflowInstaller.h"
#include "Views/Export/ProgressResultFooter.h"
#include "Views/Export/ProgressWindow.h"
#include "support/AsyncTest.h"
#include "support/FakeFileDialogService.h"
#include "support/FakePlayerBackend.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Joins real stores and real media tools with a fake player and fake file dialogs, so an export
// truly runs but no playback or file picker is involved.
class ExportWorkflowInstallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clip = QDir(home.path()).filePath(QStringLiteral("lake.mp4"));
        // A failed ASSERT in SetUp() keeps the test body from running, so no test starts without
        // its clip.
        ASSERT_TRUE(TestMedia::makeClip(clip, 2));
        AppDependencies::Options options;
        options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        dependencies = std::make_unique<AppDependencies>(MediaToolTestSupport::systemTools(), nullptr,
                                                         std::move(options));
        page = std::make_unique<ReadyRootView>(*dependencies);
        // Installed before the video loads, so the export views are in place when a request first
        // appears.
        ExportWorkflowInstaller::install(page.get(), *dependencies, &dialogs);
        page->resize(1100, 720);
        page->show();
        AsyncTest::run(dependencies->videoStore()->loadVideo(clip));
        // Loading may leave follow-up work running. The tests start only when none is pending.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return dependencies->videoChangeHandler()->pendingLoads() == 0; }));
    }

    void TearDown() override
    {
        // The page was built on a reference to the dependencies, so it has to go first.
        page.reset();
        dependencies.reset();
    }

    // Counts only visible sheets, since a closed one can remain a child of the page until it is
    // deleted. Returns null when none is open.
    ExportOptionsSheet *optionsSheet() const
    {
        for (auto *sheet : page->findChildren<ExportOptionsSheet *>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    // Null when the layer is absent and also when it holds some other widget, so the tests can use
    // it as a plain "is it there" check.
    ProgressWindow *panel() const
    {
        return qobject_cast<ProgressWindow *>(page->dialogLayers()->layer(ExportWorkflowInstaller::kProgressLayer));
    }

    QTemporaryDir home;
    QString clip;
    FakeFileDialogService dialogs;
    std::unique_ptr<AppDependencies> dependencies;
    std::unique_ptr<ReadyRootView> page;
};

} // namespace

TEST_F(ExportWorkflowInstallerTest, OptionsDialogComesAndGoesWithThePendingRequest)
{
    ExportStore *store = dependencies->exportStore();
    store->beginWholeAudioExport();
    ASSERT_TRUE(store->pendingRequest());
    // Looked up without waiting: the dialog must appear within the call that creates the request.
    ExportOptionsSheet *sheet = optionsSheet();
    ASSERT_TRUE(sheet);
    // Escape drops the request, and with it the dialog.
    sheet->reject();
    EXPECT_FALSE(store->pendingRequest());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !optionsSheet(); }));
    EXPECT_FALSE(panel());
}

TEST_F(ExportWorkflowInstallerTest, ExportRunsAndThePanelShowsTheResult)
{
    ExportStore *store = dependencies->exportStore();
    store->beginWholeAudioExport();
    ExportOptionsSheet *sheet = optionsSheet();
    ASSERT_TRUE(sheet);
    // The button is not enabled from the start, and a click before that would start nothing.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return sheet->isExportEnabled(); }, 30000));
    sheet->exportButton()->click();

    // Nothing to review for the whole audio: the run starts and the panel shows, covering the window.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return panel() != nullptr || store->pendingPreflight(); }, 30000));
    // The wait above also ends on a preflight, so an unexpected one fails here at once and not
    // after 30 seconds.
    ASSERT_FALSE(store->pendingPreflight());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !optionsSheet(); }));
    EXPECT_TRUE(ModalSurface::isShownIn(page.get()));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store->isExporting(); }, 60000));
    ASSERT_TRUE(panel());
    const auto card = panel()->card();
    // Either card passes here, but an error still fails the test further down, where the store's
    // own message is added to explain it.
    EXPECT_TRUE(card == ProgressWindowContent::Card::completion || card == ProgressWindowContent::Card::error);
    ASSERT_TRUE(panel()->resultCard());
    if (card == ProgressWindowContent::Card::completion) {
        ASSERT_TRUE(store->completionReceipt());
        const auto &receipt = *store->completionReceipt();
        ASSERT_EQ(receipt.items.size(), 1);
        EXPECT_GT(receipt.items[0].sizeBytes, 0);
    } else {
        ADD_FAILURE() << store->errorMessage().value_or(QString()).toStdString();
    }
    // Done has to do two things: take the panel away and clear the receipt in the store.
    panel()->resultCard()->footer()->doneButton()->click();
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !panel(); }));
    EXPECT_FALSE(store->completionReceipt());
}
