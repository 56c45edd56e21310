// The export views as the main window shows them: the options dialog while
// the store holds a request, and the progress panel in a dialog layer during
// and after a real run of ffmpeg on a generated clip.
#include "App/AppDependencies.h"
#include "DesignSystem/Components/AppButton.h"
#include "Desktop/ModalSurface.h"
#include "Stores/Export/ExportStore.h"
#include "Stores/Video/VideoChangeHandler.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/ExportWorkflowInstaller.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Export/ExportOptionsSheet.h"
#include "Views/Export/ProgressCardFrame.h"
#include "Views/Export/ProgressResultFooter.h"
#include "Views/Export/ProgressWindow.h"
#include "Views/Shared/DialogLayerStack.h"
#include "support/AsyncTest.h"
#include "support/FakeFileDialogService.h"
#include "support/FakePlayerBackend.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/Palette.h"
#include "Localization/LocalizationStore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test starts from a shown main window with a two second clip already loaded, built on real
// stores with a fake player and the system's media tools. The tests drive the ExportStore and then
// look in two different places: the options dialog is searched for among the page's children,
// while the progress panel is read from its dialog layer.
class ExportWorkflowInstallerTest : public ::testing::Test
{
protected:
    // The views are installed and shown before the clip loads, so they see the same order of
    // events as in a running app. A fatal failure here skips the test body but still runs
    // TearDown, which copes with pointers that were not set yet.
    void SetUp() override
    {
        clip = QDir(home.path()).filePath(QStringLiteral("lake.mp4"));
        ASSERT_TRUE(TestMedia::makeClip(clip, 2));
        AppDependencies::Options options;
        // The settings go into the temporary folder, so a run does not touch the configuration of
        // the person running the tests.
        options.configFolder = QDir(home.path()).filePath(QStringLiteral("config"));
        options.makePlayerBackend = [] { return std::make_unique<FakePlayerBackend>(); };
        dependencies = std::make_unique<AppDependencies>(MediaToolTestSupport::systemTools(), nullptr,
                                                         std::move(options));
        page = std::make_unique<ReadyRootView>(*dependencies);
        ExportWorkflowInstaller::install(page.get(), *dependencies, &dialogs);
        page->resize(1100, 720);
        page->show();
        // The load can end while the change handler still has follow-up loads under way. Waiting
        // for its count to reach zero keeps those from overlapping with the export that a test
        // starts.
        AsyncTest::run(dependencies->videoStore()->loadVideo(clip));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return dependencies->videoChangeHandler()->pendingLoads() == 0; }));
    }

    // The page was built on a reference to the dependencies, so it has to go first.
    void TearDown() override
    {
        page.reset();
        dependencies.reset();
    }

    // Returns the first visible sheet, or null. A rejected sheet that is hidden but still a child
    // of the page does not count, so callers can wait for null to learn that the dialog has gone.
    ExportOptionsSheet *optionsSheet() const
    {
        for (auto *sheet : page->findChildren<ExportOptionsSheet *>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    // Null when the layer is empty, and also when it holds a widget of another type, because the
    // cast then fails.
    ProgressWindow *panel() const
    {
        return qobject_cast<ProgressWindow *>(page->dialogLayers()->layer(ExportWorkflowInstaller::kProgressLayer));
    }

    // Members are destroyed in reverse order, so the folder with the clip and the settings
    // outlives the stores and the page that use it.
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
    // The request and the dialog are both read without waiting: the dialog has to be up by the
    // time the store's call returns.
    ASSERT_TRUE(store->pendingRequest());
    ExportOptionsSheet *sheet = optionsSheet();
    ASSERT_TRUE(sheet);
    // The window behind the dialog is dimmed and takes no clicks meanwhile.
    DialogLayerStack *layers = page->dialogLayers();
    // The sheet is a child dialog and not a layer, so the stack reports just the dimming layer
    // behind it.
    EXPECT_EQ(layers->shownLayers(), QList<int>{ExportWorkflowInstaller::kOptionsDimLayer});
    ASSERT_TRUE(layers->topBackdrop());
    EXPECT_TRUE(layers->topBackdrop()->isVisible());
    // A backdrop smaller than the page would leave a strip of the window bright and clickable.
    EXPECT_EQ(layers->topBackdrop()->geometry(), page->rect());
    EXPECT_EQ(layers->dim(ExportWorkflowInstaller::kOptionsDimLayer), DialogLayerStack::kDefaultDim);
    // A proxy finished behind a hidden panel can raise the app.
    EXPECT_TRUE(store->hasBringToFront());
    // Escape drops the request, and with it the dialog and the dim.
    sheet->reject();
    // The request is gone as soon as reject returns, while the dialog may need the event loop to
    // close. The layer checks therefore come after the wait.
    EXPECT_FALSE(store->pendingRequest());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !optionsSheet(); }));
    EXPECT_TRUE(layers->shownLayers().isEmpty());
    EXPECT_FALSE(layers->isVisible());
    // Cancelling must not start a run, so no progress panel may appear.
    EXPECT_FALSE(panel());
}

TEST_F(ExportWorkflowInstallerTest, ExportRunsAndThePanelShowsTheResult)
{
    ExportStore *store = dependencies->exportStore();
    store->beginWholeAudioExport();
    ExportOptionsSheet *sheet = optionsSheet();
    ASSERT_TRUE(sheet);
    // A click on a disabled button does nothing, and the test would then sit waiting for a panel.
    // The wait makes sure that the click counts.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return sheet->isExportEnabled(); }, 30000));
    sheet->exportButton()->click();

    // Nothing to review for the whole audio: the run starts and the panel shows, covering the window.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return panel() != nullptr || store->pendingPreflight(); }, 30000));
    // The wait above ends on either outcome, so an unexpected preflight fails here at once and not
    // as a timeout after 30 seconds.
    ASSERT_FALSE(store->pendingPreflight());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !optionsSheet(); }));
    EXPECT_TRUE(ModalSurface::isShownIn(page.get()));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store->isExporting(); }, 60000));
    // The panel outlives the run, because it now has to show the result until the user dismisses
    // it.
    ASSERT_TRUE(panel());
    EXPECT_EQ(page->dialogLayers()->shownLayers(), QList<int>{ExportWorkflowInstaller::kProgressLayer});
    // The panel's backdrop is darker than the other dialogs'.
    EXPECT_EQ(page->dialogLayers()->dim(ExportWorkflowInstaller::kProgressLayer), 0.40);
    // The card sits in the middle of the window once it has its full size.
    ASSERT_TRUE(AsyncTest::waitUntil([&] {
        QWidget *shown = panel()->resultCard();
        // (Its message wraps: the height it needs follows its width.)
        return shown && shown->isVisible()
            && shown->height() >= (shown->hasHeightForWidth() ? shown->heightForWidth(shown->width())
                                                                : shown->sizeHint().height());
    }));
    // The card is nested inside the panel, so its position is mapped into the page's coordinates
    // before the centres are compared.
    const QRect cardRect(panel()->resultCard()->mapTo(page.get(), QPoint(0, 0)), panel()->resultCard()->size());
    // One pixel of slack covers integer rounding. In a page 1100 wide the centre is 549; a card
    // 401 wide placed at x 350 spans 350 to 750 and has its centre at 550.
    EXPECT_LE(std::abs(cardRect.center().x() - page->rect().center().x()), 1) << cardRect.x() << "," << cardRect.y();
    EXPECT_LE(std::abs(cardRect.center().y() - page->rect().center().y()), 1) << cardRect.x() << "," << cardRect.y();
    const auto card = panel()->card();
    // An error card is let through here so that the branch below can fail the test with the
    // store's own message, which says more than a mismatched enum value.
    EXPECT_TRUE(card == ProgressWindowContent::Card::completion || card == ProgressWindowContent::Card::error);
    ASSERT_TRUE(panel()->resultCard());
    if (card == ProgressWindowContent::Card::completion) {
        ASSERT_TRUE(store->completionReceipt());
        const auto &receipt = *store->completionReceipt();
        // The whole audio makes a single file. The check is fatal because the next line reads the
        // first item.
        ASSERT_EQ(receipt.items.size(), 1);
        EXPECT_GT(receipt.items[0].sizeBytes, 0);
    } else {
        ADD_FAILURE() << store->errorMessage().value_or(QString()).toStdString();
    }
    // Done has to clear both sides: the panel leaves its layer and the store forgets the receipt.
    panel()->resultCard()->footer()->doneButton()->click();
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !panel(); }));
    EXPECT_FALSE(store->completionReceipt());
}

// The options dialog over the main window, and the progress and completion
// cards in the window's dialog layer, light and dark, saved as PNG files into
// KADREL_SCREENSHOT_DIR for a person to look at. Run under Xvfb; skipped when
// the folder is not set.
TEST_F(ExportWorkflowInstallerTest, ScreenshotsOverTheMainWindow)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    // Language, colour scheme and palette belong to the whole process, so their values are kept
    // here and put back after the last picture.
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const ColorAppearance previous = Palette::currentScheme();
    const QPalette previousPalette = QApplication::palette();
    ExportStore *store = dependencies->exportStore();
    DialogLayerStack *layers = page->dialogLayers();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));

    // A picture that cannot be written is a failure but does not end the test, so the remaining
    // ones are still saved.
    const auto save = [&](const QImage &image, const QString &name) {
        EXPECT_TRUE(image.save(QDir(directory).filePath(name + QStringLiteral(".png"))));
    };
    // Handling one event can post another, such as a new layout after a resize, so a single pass
    // may leave the picture half updated.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    for (const ColorAppearance scheme : {ColorAppearance::light, ColorAppearance::dark}) {
        const QString suffix = scheme == ColorAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Both are set because the design system reads its own scheme while plain Qt widgets
        // follow the application's palette.
        Palette::setCurrentScheme(scheme);
        QApplication::setPalette(AppearanceTheme::palette(scheme));

        // The options dialog is a window of its own: drawn over the window's
        // picture where it stands.
        store->beginWholeAudioExport();
        ExportOptionsSheet *sheet = optionsSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return sheet->isExportEnabled(); }, 30000));
        settle();
        QImage composed = page->grab().toImage();
        {
            // The painter lives in its own block so that it has finished with the image before the
            // image is saved.
            QPainter painter(&composed);
            // The difference of the two global origins is the sheet's place inside the page: a
            // page at (100, 80) and a sheet at (400, 200) give (300, 120).
            painter.drawPixmap(sheet->mapToGlobal(QPoint(0, 0)) - page->mapToGlobal(QPoint(0, 0)), sheet->grab());
        }
        save(composed, QStringLiteral("main-export-options-") + suffix);
        sheet->reject();
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !optionsSheet(); }));

        // Both snapshots are filled in by hand and go straight to the window, so the pictures need
        // no real export and show the same figures on every run.
        ProgressWindowSnapshot running;
        running.isExporting = true;
        running.progress.currentSegment = 2;
        running.progress.totalSegments = 3;
        // The figures agree with each other: one finished segment and 27.4 percent of the second
        // make 1.274 of 3, about 42.5 percent.
        running.progress.overallPercent = 42.46;
        running.progress.segmentPercent = 27.4;
        running.progress.frame = QStringLiteral("1204");
        running.progress.fps = QStringLiteral("59.94");
        running.progress.bitrate = QStringLiteral("8123.4kbits/s");
        running.progress.totalSize = QStringLiteral("12.4 MB");
        running.progress.outTime = QStringLiteral("00:00:40.04");
        running.progress.speed = QStringLiteral("2.01x");
        running.progress.elapsed = QStringLiteral("0:01:23");
        running.progress.exportType = QStringLiteral("master");
        running.progress.exportFormat = QStringLiteral("MP4");
        running.progress.exportParams = {QStringLiteral("-c"), QStringLiteral("copy")};

        ProgressWindowSnapshot done;
        ExportReceipt receipt;
        receipt.sourceName = QStringLiteral("lake.mp4");
        receipt.sourceSize = 412'000'000;
        receipt.coversFullTimeline = true;
        receipt.outputDirectory = QStringLiteral("/home/me/Movies/lake");
        receipt.items = {{0, QStringLiteral("Segment 1"), QStringLiteral("Master"), QStringLiteral("MP4"), 120'000'000,
                          QStringLiteral("A")},
                         {1, QStringLiteral("Segment 3"), QStringLiteral("Master"), QStringLiteral("MP4"), 64'000'000,
                          std::nullopt}};
        // The sum of the two items above, 120 and 64 million bytes. The failed segment adds
        // nothing.
        receipt.outputSize = 184'000'000;
        // A partly failed export, with a long message that gives the card a failure to lay out
        // next to the two finished files.
        receipt.failedItems = {{QStringLiteral("Segment 2"),
                                QStringLiteral("File operation failed: /home/me/Movies/lake/B: Not a directory")}};
        done.completionReceipt = receipt;
        done.completionMessage = QStringLiteral("2 files exported");

        for (const auto &[snapshot, name] : {std::pair{running, QStringLiteral("main-progress-card-")},
                                             std::pair{done, QStringLiteral("main-completion-card-")}}) {
            auto *window = new ProgressWindow({}, dependencies->configStore());
            // The snapshot is set before the window enters the layer, so the right card is there
            // from its first showing.
            window->setSnapshot(snapshot);
            layers->setLayer(ExportWorkflowInstaller::kProgressLayer, window, {}, ProgressWindow::kBackdropDim);
            // The card is looked up again on each pass because it may not exist yet, and a card
            // still growing would be cut off in the picture.
            ASSERT_TRUE(AsyncTest::waitUntil([&] {
                auto *card = window->findChild<ProgressCardFrame *>();
                return card && card->isVisible() && card->height() >= card->sizeHint().height();
            }));
            settle();
            save(page->grab().toImage(), name + suffix);
            // The layer is emptied so that this card does not cover the options dialog's picture
            // in the next colour scheme.
            layers->setLayer(ExportWorkflowInstaller::kProgressLayer, nullptr);
        }
    }
    Palette::setCurrentScheme(previous);
    QApplication::setPalette(previousPalette);
    LocalizationStore::shared().setSelection(language);
}
