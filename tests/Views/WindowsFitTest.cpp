// Every window, sheet, menu and pop-up of the app on the smallest screens
// Kadrel is made for, half a laptop screen standing upright (680 × 1150) and
// an 800 × 600 one, in every built-in language: each opens wholly on the
// screen its main window is on, each of its controls is within reach
// (scrolling where a page is taller than the room), and no text of it is
// shortened or cut (measured with the widget's own font against its room).
//
// The offscreen platform's screen is set when the program starts, so each
// screen is walked by this program run again on a screen of that size.
#include "App/AppBootstrap.h"
#include "App/AppDependencies.h"
#include "Commands/KadrelCommands.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/App.h"
#include "Localization/L10nKeys/Batch.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/ImportIssue.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nKeys/Preflight.h"
#include "Localization/L10nKeys/Quit.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/Shortcuts.h"
#include "Localization/LanguagePackCatalog.h"
#include "Models/Batch/BatchStartConfirmation.h"
#include "Models/Batch/BatchStartEstimate.h"
#include "Models/Cloud/CloudPreflightContext.h"
#include "Models/Config/SettingsPage.h"
#include "Models/Export/ExportPreflightRequest.h"
#include "Models/Export/ExportReceipt.h"
#include "Models/LocalizedDomain.h"
#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/RecognitionSettings.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Models/Segment/ProjectPersistenceErrorInfo.h"
#include "Models/Video/VideoLoadFailure.h"
#include "Platform/ToolLocatorCheck.h"
#include "Platform/ToolVersionWarning.h"
#include "Services/Subtitle/SubtitleImportPreparation.h"
#include "Models/Update/UpdateManifest.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Export/ExportStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/GuidanceStore.h"
#include "Stores/ToastStore.h"
#include "Stores/UnsavedEdits.h"
#include "Stores/Update/UpdateStore.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/AuxiliaryWindows.h"
#include "Views/App/BootstrapCheckingView.h"
#include "Views/App/BootstrapFailureView.h"
#include "Views/App/ExportWorkflowInstaller.h"
#include "Views/App/HeaderToolbar.h"
#include "Views/App/MissingHistoryFileAlert.h"
#include "Views/App/ProjectLoadErrorAlert.h"
#include "Views/App/ToolVersionAlert.h"
#include "Views/App/VideoLoadFailureAlert.h"
#include "Views/App/KadrelMainWindow.h"
#include "Views/App/ReadyRootView.h"
#include "Views/Batch/BatchProcessSheet.h"
#include "Views/Batch/BatchStartConfirmationSheet.h"
#include "Views/Export/ExportAdvancedCard.h"
#include "Views/Export/ExportDropdown.h"
#include "Views/Export/ExportOptionsSheet.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/Export/ExportPresetNameAlert.h"
#include "Views/Export/ExportPreflightSheet.h"
#include "Views/Export/ProgressWindow.h"
#include "Views/Export/SegmentExportMenuPopover.h"
#include "Views/Settings/ConfigPanel.h"
#include "Views/Setup/SetupRequiredView.h"
#include "Views/Segment/QuickCutRow.h"
#include "Views/SegmentList/CutSegmentsHeaderActions.h"
#include "Views/SegmentList/SegmentRowOverlay.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Shared/GuidePopover.h"
#include "Views/Shared/GuidePopoverPresenter.h"
#include "Views/Shared/SettingsConfirmation.h"
#include "Views/Shared/UnsavedQuitDialog.h"
#include "Views/Subtitle/CloudRecognitionPreflightSheet.h"
#include "Views/Subtitle/CloudUsageSheet.h"
#include "Views/Subtitle/ManualRecognitionSheet.h"
#include "Views/Subtitle/QuitConfirmDialog.h"
#include "Views/Subtitle/RecognitionCancelConfirmDialog.h"
#include "Views/Subtitle/RecognitionCancelResultDialog.h"
#include "Views/Subtitle/SubtitleActions.h"
#include "Views/Subtitle/SubtitleExportSheet.h"
#include "Views/Subtitle/SubtitleImportReviewSheet.h"
#include "Views/Subtitle/SubtitleLogSheet.h"
#include "Views/Tutorial/TutorialView.h"
#include "Views/Update/UpdateAvailableSheet.h"
#include "Views/Video/PlayerPopover.h"
#include "Views/Video/PlayerPopoverControl.h"
#include "Views/Video/PlayerSpeedOptions.h"
#include "Views/Video/VideoInfoTooltip.h"
#include "support/AsyncTest.h"
#include "support/EditorWindowFixture.h"
#include "support/FakePlayerBackend.h"
#include "support/TestMedia.h"
#include "support/UpdateTestSupport.h"
#include "support/WidgetReach.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The screen this run walks, as "680x1150"; unset in the run that starts the others.
constexpr const char *kScreenVariable = "KADREL_FIT_SCREEN";
// walkOnEachScreen() starts one run per entry and later names run i after entry i, so a size added
// here is walked without further change.
const QSize kScreens[] = {QSize(680, 1150), QSize(800, 600)};

// For reading in a failure's trace. It writes the × sign, while the environment variable that a
// run compares its screen with uses a plain x, so the two texts are not interchangeable.
std::string named(QSize size)
{
    return std::to_string(size.width()) + "×" + std::to_string(size.height());
}

std::string joined(const QStringList &lines)
{
    return lines.join(QStringLiteral("\n")).toStdString();
}

// Lets what was shown or changed lay itself out: a layout nested in another
// asks again once its own has settled, a turn of the event loop later.
void settle()
{
    // Each round delivers the waiting layout requests first and then the remaining events, which
    // may post new requests for the next round. The count is fixed at eight, so the function ends
    // even when something on show, such as an animation, keeps posting events.
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// What of a top-level `window` does not fit `screen`: the window past the
// screen's edge, controls out of reach, texts shortened or cut.
QStringList misfits(const QWidget *window, const QRect &screen)
{
    // An empty list means that the window fits. The three kinds of finding are gathered together,
    // so a window past the edge still has its controls and texts examined and one failure tells
    // the whole story.
    QStringList out;
    // The edge test is for top-level windows, whose frame geometry is in screen coordinates. A
    // dialog drawn in a layer of the main window has coordinates relative to its parent, so it is
    // passed over here and its callers compare it with the main window's rectangle. For example,
    // on a screen 680 wide starting at 0, a window at x 600 that is 100 wide ends at 700 and is
    // reported.
    if (window->isWindow() && !screen.contains(window->frameGeometry())) {
        const QRect r = window->frameGeometry();
        out.append(QStringLiteral("%1 at %2,%3 %4×%5 outside the screen")
                       .arg(WidgetReach::describe(window))
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height()));
    }
    out += WidgetReach::unreachableControls(window);
    out += WidgetReach::cutTexts(window);
    return out;
}

// The app with a clip open and a few cuts, on the screen of this run.
struct App : MainWindowFixture {
    // Gives false as soon as a step fails, and the walks assert on it, as the steps after it count
    // on an open video with three segments. The fake player has to report itself ready with a
    // length of 4 s before the store knows a duration; the wait for more than 3.5 s makes sure
    // both cuts lie within it.
    bool open()
    {
        const QString clip = QDir(home.path()).filePath(QStringLiteral("harbour.mp4"));
        // The base class's open() is named in full because this open() hides it. The order counts
        // as well: the clip must exist before it is opened, and `player` is looked at after the
        // opening.
        if (!TestMedia::makeClip(clip, 4, QStringLiteral("640x360")) || !MainWindowFixture::open(clip) || !player)
            return false;
        VideoStore *video = dependencies().videoStore();
        player->reportStatus(PlayerBackend::ItemStatus::readyToPlay, 4);
        if (!AsyncTest::waitUntil([&] { return video->duration() > 3.5; }))
            return false;
        CutPointStore *cuts = dependencies().cutPointStore();
        for (const double t : {1.0, 2.5}) {
            // addCutPoint() takes no time of its own, so the playhead must stand at t first, and
            // the fake player's seek is completed before the cut is made.
            video->seekTo(t);
            player->completeAllSeeks();
            cuts->addCutPoint();
        }
        // Two cuts, at 1.0 and 2.5 s of the 4 s, part the video into 0–1, 1–2.5 and 2.5–4, hence
        // three segments.
        return cuts->segments().size() == 3;
    }

    // The windows shown now besides the main window.
    QList<QWidget *> shownWindows() const
    {
        // Built afresh on each call, from what is visible at that moment. The pointers are plain
        // ones: a window that deletes itself on closing leaves a dead one behind, so a list must
        // not be kept past a close.
        QList<QWidget *> shown;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top != window.get())
                shown.append(top);
        }
        return shown;
    }

    // Every window shown besides the main window fits the screen; at least one shows.
    void expectShownFit(const std::string &what)
    {
        // Measures everything that is on show, not one window in particular. A window left open by
        // an earlier step would be measured again under the wrong name and would also hide that
        // nothing new opened, which is why the steps close what they opened before the next
        // begins.
        SCOPED_TRACE(what);
        settle();
        const QList<QWidget *> shown = shownWindows();
        EXPECT_FALSE(shown.isEmpty()) << "nothing opened";
        // The screen is asked of the main window, since a sheet or menu must open where the main
        // window is.
        const QRect screen = window->screen()->availableGeometry();
        for (const QWidget *top : shown) {
            const QStringList out = misfits(top, screen);
            EXPECT_TRUE(out.isEmpty()) << joined(out);
        }
    }

    // Closes what opened besides the main window.
    void closeShown()
    {
        // The windows are listed anew for each round, because closing one may bring up or uncover
        // another. After three rounds it gives up without a failure of its own; a window still
        // open then shows up in the next expectShownFit().
        for (int round = 0; round < 3 && !shownWindows().isEmpty(); ++round) {
            for (QWidget *top : shownWindows()) {
                // A dialog is turned down, as by its Cancel, so that a question is never answered
                // with yes here: the cuts and subtitles have to last for the languages still to
                // come.
                if (auto *dialog = qobject_cast<QDialog *>(top))
                    dialog->reject();
                else
                    top->close();
            }
            QCoreApplication::processEvents();
        }
    }
};

// The three downloads differ in what is known of them: the first has a size and a checksum, the
// second a size alone, the third neither. The sheet is so measured with its optional parts both
// present and absent. The notes exist in English alone, while the sheet is shown in every language
// of the walk.
UpdateManifest offeredRelease()
{
    using Kind = UpdateManifest::Download::Kind;
    UpdateManifest m;
    m.schema = 3;
    m.version = QStringLiteral("2.4.0");
    m.build = 240;
    m.publishedAt = QStringLiteral("2026-03-01T08:15:30Z");
    m.notes = std::map<QString, QStringList>{
        {QStringLiteral("en"), {QStringLiteral("Faster cutting of long recordings"), QStringLiteral("Fewer surprises")}}};
    m.minimumSystemVersion = QStringLiteral("Debian 12, Ubuntu 22.04 or Fedora 39");
    m.downloads = {{Kind::oss, QStringLiteral("https://updates.kadrel.app/kadrel-2.4.0.deb"), 48'000'000,
                    QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")},
                   {Kind::github, QStringLiteral("https://github.com/kadrel/kadrel/releases/kadrel-2.4.0.deb"),
                    48'000'000, std::nullopt},
                   {Kind::cdn, QStringLiteral("https://cdn.kadrel.app/kadrel-2.4.0.deb"), std::nullopt, std::nullopt}};
    return m;
}

// An update store that has found `offeredRelease()` on its feed.
struct OfferedUpdate {
    // The order of these members is needed. The settings file lies in `dir`, so the folder must
    // exist before `settings` is made; `store` comes last and is thus destroyed first, while the
    // settings, clock and toasts it was given pointers to are still there.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("update.ini")), QSettings::IniFormat};
    std::shared_ptr<ScriptedFeedFetcher> fetcher = std::make_shared<ScriptedFeedFetcher>();
    ManualScheduleClock clock;
    ToastStore toasts;
    std::unique_ptr<UpdateStore> store;

    OfferedUpdate()
    {
        const QUrl feed(QStringLiteral("https://updates.kadrel.app/manifest.json"));
        AppVersion version;
        // Version 2.3.1, build 231, lies below the 2.4.0, build 240, of offeredRelease(), so the
        // release counts as new. Raise both together if the offer changes.
        version.shortVersion = QStringLiteral("2.3.1");
        version.build = 231;
        version.feedURL = feed;
        version.mirrorURL = QUrl(QStringLiteral("https://mirror.kadrel.app/manifest.json"));
        UpdateStore::Options options;
        options.defaults = &settings;
        options.clock = &clock;
        // Both actions do nothing, so pressing a button of the sheet neither starts a browser nor
        // touches the clipboard.
        options.openUrl = [](const QUrl &) {};
        options.copyText = [](const QString &) {};
        store = std::make_unique<UpdateStore>(version, fetcher, &toasts, options);
        // The answer must be in place before the check asks for it; a check run first would find
        // no manifest, and walkEveryWindow() asserts that there is one.
        fetcher->script(feed, UpdateFetchOutcome::found(offeredRelease()));
        AsyncTest::run(store->check(true));
    }
};

ExportReceipt finishedReceipt()
{
    // Serves two states of the progress window, a finished export and one that stopped part-way.
    // The name and folder are long on purpose of width: they are what a narrow screen would cut
    // first.
    ExportReceipt r;
    r.sourceName = QStringLiteral("harbour at dusk, the long version.mp4");
    r.sourceSize = 240'000'000;
    r.coversFullTimeline = true;
    r.outputDirectory = QStringLiteral("/home/someone/Videos/Kadrel/harbour at dusk");
    for (int i = 0; i < 3; ++i) {
        r.items.append({i, QStringLiteral("Segment %1").arg(i + 1), QStringLiteral("Master"), QStringLiteral("MP4"),
                        60'000'000, std::nullopt});
        // The total is summed with the items, so the two agree: three of 60'000'000 make
        // 180'000'000 bytes, against a source of 240'000'000.
        r.outputSize += 60'000'000;
    }
    return r;
}

// Walks every window, sheet, menu and pop-up in every built-in language on
// the screen this run was started on.
void walkEveryWindow()
{
    // One app serves all the languages, so each block below has to leave things as it found them:
    // no window open, settings put back, the three segments still there. A failed ASSERT ends the
    // whole walk, while a misfit is an EXPECT and lets the remaining windows be measured.
    App app;
    ASSERT_TRUE(app.open());
    KadrelMainWindow *main = app.window.get();
    AppDependencies &deps = app.dependencies();
    const QRect screen = main->screen()->availableGeometry();
    const QString variable = qEnvironmentVariable(kScreenVariable);
    // The variable says which screen was asked for, for example "680x1150". If the platform gave
    // another, every measurement that follows would be taken against the wrong room, so the walk
    // stops here.
    ASSERT_EQ(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()), variable)
        << "the platform gave a screen of another size";

    const QStringList languages = LanguagePackCatalog::builtInIDs();
    // An empty list would let the loop below pass without measuring anything.
    ASSERT_GE(languages.size(), 2);
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        // Must stand before the windows are opened and the texts looked up, and lives to the end
        // of this turn of the loop.
        ScopedLanguage shown{language};

        // The four windows of their own: every settings page, every tutorial tab.
        {
            QWidget *settings = main->auxiliaryWindows()->open(AuxiliaryWindow::settingsId);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
            auto *panel = settings->findChild<ConfigPanel *>();
            ASSERT_TRUE(panel);
            // The pages come from the panel itself, so a page added to the settings is walked
            // without a change here. Choosing a page changes the content of the same window, which
            // expectShownFit() lets settle before it measures.
            for (const SettingsPage page : panel->pages()) {
                panel->setSelection(page);
                app.expectShownFit("settings, " + rawValueUtf8(page));
            }
            // The recognition page of each engine; on the device's, a language chosen.
            ConfigStore *config = deps.configStore();
            // A copy, not a reference: the settings are changed twice below and must be put back
            // as they were, or the next language would begin with the last engine tried.
            const RecognitionSettings before = config->recognition();
            panel->setSelection(SettingsPage::recognition);
            for (const RecognitionBackend backend : {RecognitionBackend::doubao, RecognitionBackend::appleSpeech}) {
                // Each engine starts from the saved settings again, so the second does not inherit
                // changes made for the first.
                RecognitionSettings recognition = before;
                recognition.backend = backend;
                recognition.languageIdentifier = QStringLiteral("en-US");
                ASSERT_TRUE(config->setRecognition(recognition));
                app.expectShownFit("settings, recognition by " + rawValueUtf8(backend));
            }
            // Put back before the window closes. The misfits found above are EXPECTs and do not
            // leave the block, so this line is reached after them.
            ASSERT_TRUE(config->setRecognition(before));
            app.closeShown();
        }
        {
            QWidget *tutorial = main->auxiliaryWindows()->open(AuxiliaryWindow::tutorialId);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(tutorial));
            auto *view = tutorial->findChild<TutorialView *>();
            ASSERT_TRUE(view);
            // The count is taken from the tab widget, so tabs that are added or dropped are
            // followed without a change here.
            for (int tab = 0; tab < view->tabWidget()->count(); ++tab) {
                view->tabWidget()->setCurrentIndex(tab);
                app.expectShownFit("tutorial, tab " + std::to_string(tab));
            }
            app.closeShown();
        }
        // Each window is closed before the next opens; otherwise the second round would measure
        // both and blame the second for a misfit of the first.
        for (const QString &id : {AuxiliaryWindow::helpId, AuxiliaryWindow::volcengineGuideId}) {
            QWidget *window = main->auxiliaryWindows()->open(id);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            app.expectShownFit(id.toStdString());
            app.closeShown();
        }

        // The menus of the menu bar.
        for (QMenu *menu : {main->commands()->fileMenu(), main->commands()->editMenu(), main->commands()->viewMenu(),
                            main->commands()->helpMenu()}) {
            // popup() returns at once, unlike exec(), which would hold the test in the menu's own
            // event loop until somebody closed it.
            menu->popup(main->mapToGlobal(QPoint(0, 0)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            app.expectShownFit("menu " + menu->title().toStdString());
            // Closed and not deleted: the menus come from the main window's commands, and the next
            // language asks for them again.
            menu->close();
        }

        // Export All: the options sheet with its plan.
        {
            // The sheet is not made here. The store is told to begin, and the app's own workflow
            // answers by opening the sheet, which is then looked for among the main window's
            // children.
            deps.exportStore()->beginBatchExport();
            ExportOptionsSheet *options = nullptr;
            ASSERT_TRUE(AsyncTest::waitUntil([&] {
                options = main->findChild<ExportOptionsSheet *>();
                return options && options->isVisible();
            }));
            // The plan is worked out after the sheet has opened. Measured earlier, the sheet would
            // lack its longest part, so the test waits until there is a preview and no computation
            // is running.
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return options->preview() && !options->isComputingPreview(); }));
            app.expectShownFit("export options");
            // Taken back through the store, the way it was begun, and not by closing the sheet.
            // The wait then makes sure that the workflow has taken it away before the next step
            // counts windows.
            deps.exportStore()->cancelPendingExport();
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return app.shownWindows().isEmpty(); }));
        }

        // The check before an export, with a finding of each kind.
        {
            // A reference into the store, used for ids and names. Nothing in this block adds or
            // removes a cut, so it stays good while it is needed.
            const auto &segments = deps.cutPointStore()->segments();
            const auto finding = [&](ExportPreflightSeverity severity, std::optional<qint64> segment,
                                     const L10nKey &message, const L10nKey &fix) {
                ExportPreflightIssue issue;
                issue.severity = severity;
                issue.segmentId = segment;
                if (segment)
                    issue.segmentName = segments.first().name.value_or(QStringLiteral("Harbour at dusk, the long take"));
                issue.message = L10n::text(message);
                issue.fix = L10n::text(fix);
                return issue;
            };
            ExportPreflightRequest pending;
            // One finding for each of three severities: one that blocks, one that warns and one
            // that settles itself. Their texts are looked up inside the language loop, so they are
            // in the language being walked.
            pending.issues = {
                finding(ExportPreflightSeverity::blocking, segments.first().id, L10nKeys::Preflight::upscale,
                        L10nKeys::Preflight::upscaleFix),
                finding(ExportPreflightSeverity::warning, segments.last().id, L10nKeys::Preflight::hardwareFallback,
                        L10nKeys::Preflight::hardwareFallbackFix),
                finding(ExportPreflightSeverity::auto_, std::nullopt, L10nKeys::Preflight::audioAuto,
                        L10nKeys::Preflight::audioAutoFix)};
            ExportPreflightEnvironment environment;
            environment.cutPointStore = deps.cutPointStore();
            environment.video = deps.videoStore();
            environment.presetStore = deps.presetStore();
            environment.configStore = deps.configStore();
            // The callbacks do nothing, so the sheet can be measured without an export workflow
            // behind it to answer its buttons.
            environment.cancelPreflight = [] {};
            environment.confirmPreflight = [] {};
            environment.notePreflightSettingsChanged = [](qint64) {};
            // (Its Cancel asks the workflow, which takes it away, as here.)
            auto sheet = std::make_unique<ExportPreflightSheet>(pending, environment, main);
            sheet->setState(pending, false);
            sheet->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
            app.expectShownFit("the check before an export");
            // Deleted by hand, as this sheet is held by a unique_ptr and does not delete itself.
            // Its destructor also takes it out of the main window's children, so the main window
            // will not delete it a second time.
            sheet.reset();
        }

        // A segment's format menu, and its custom parameters with every card open.
        {
            SegmentExportMenuPopover::Callbacks callbacks;
            callbacks.openPresetManager = [] {};
            auto *menu = new SegmentExportMenuPopover(deps.cutPointStore(), deps.videoStore(), deps.presetStore(),
                                                      deps.configStore(), 0, callbacks, main);
            // With this set, the close in closeShown() also deletes the pop-over. Otherwise one
            // more would stay behind under the main window for every language.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popUp(main->readyView());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            app.expectShownFit("segment format menu");
            app.closeShown();
        }
        {
            auto *sheet = new ExportParamsSheet({deps.videoStore()->videoInfo(), std::nullopt, 1.0,
                                                 ExportParamsSheet::Mode::segmentCustom},
                                                {}, main);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
            app.expectShownFit("custom parameters");
            // Every card open, and each of its drop-down menus.
            sheet->advancedCard()->header()->click();
            app.expectShownFit("custom parameters, advanced");
            // Counts the menus tried, so that a card that failed to open, leaving no drop-down in
            // view, fails the test instead of passing with nothing measured.
            int menus = 0;
            for (ExportDropdown *dropdown : sheet->findChildren<ExportDropdown *>()) {
                // A drop-down may exist and yet be hidden in the sheet. Its popup could not be
                // reached by a user, so it is passed over.
                if (!dropdown->isVisibleTo(sheet))
                    continue;
                ++menus;
                dropdown->showPopup();
                // The pointer is tested before it is waited on, because the popup is asked for
                // right after showPopup() and may be missing.
                ASSERT_TRUE(dropdown->popup() && QTest::qWaitForWindowExposed(dropdown->popup()));
                app.expectShownFit("custom parameters, a drop-down menu");
                // Closes the menu alone. closeShown() would turn down the sheet as well, and the
                // loop still needs it.
                dropdown->popup()->close();
                QCoreApplication::processEvents();
            }
            EXPECT_GT(menus, 0);
            sheet->beginSaveAsPreset();
            app.expectShownFit("custom parameters, saving a template");
            app.closeShown();
        }

        // The update on offer.
        {
            OfferedUpdate update;
            // The sheet presents the manifest, so without a finished check there would be nothing
            // to measure.
            ASSERT_TRUE(update.store->manifest());
            auto *sheet = new UpdateAvailableSheet(update.store.get(), main);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
            app.expectShownFit("update sheet");
            app.closeShown();
        }

        // Batch processing, the subtitle export formats, the cloud's usage and
        // the cloud recognition's check before it starts, the recognition log.
        {
            // The sheet is opened by hand here, without BatchStore::open(). The other walk,
            // walkEveryMessageAndPopOver(), opens it through the store and goes through its steps.
            BatchProcessSheet::Stores stores;
            stores.batch = deps.batchStore();
            stores.video = deps.videoStore();
            stores.config = deps.configStore();
            stores.cloudAccount = deps.cloudAccountStore();
            stores.toast = deps.toastStore();
            auto *batch = new BatchProcessSheet(stores, main);
            batch->setAttribute(Qt::WA_DeleteOnClose);
            batch->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(batch));
            app.expectShownFit("batch processing");
            app.closeShown();

            // The callback for the chosen format is empty; the sheet is turned down by
            // closeShown() and writes no file.
            auto *formats = new SubtitleExportSheet([](SubtitleExportFormat) {}, main);
            formats->setAttribute(Qt::WA_DeleteOnClose);
            formats->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(formats));
            app.expectShownFit("subtitle export formats");
            app.closeShown();

            auto *usage = new CloudUsageSheet(deps.cloudAccountStore(), deps.configStore(), main);
            usage->setAttribute(Qt::WA_DeleteOnClose);
            usage->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(usage));
            app.expectShownFit("cloud usage");
            app.closeShown();

            CloudPreflightContext context;
            context.id = QUuid::createUuid();
            context.videoPath = deps.videoStore()->videoPath();
            context.durationMs = 4000;
            context.estimatePoints = 120;
            context.pointsPerMinute = 30;
            // The 12'000 points available are well above the 120 estimated, so this is the case
            // where the balance suffices, here together with the request for consent. The batch
            // sheet with too few points is measured in the other walk.
            context.availablePoints = 12'000;
            context.requiresPrivacyConsent = true;
            auto *preflight = new CloudRecognitionPreflightSheet(context, deps.cloudAccountStore(), deps.configStore(),
                                                                 [] {}, [] {}, main);
            preflight->setAttribute(Qt::WA_DeleteOnClose);
            preflight->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(preflight));
            app.expectShownFit("cloud recognition check");
            app.closeShown();

            // Opened with an empty log, so this measures the sheet's own frame, buttons and
            // whatever it says when there is nothing to list.
            auto *log = new SubtitleLogSheet({}, nullptr, main);
            log->setAttribute(Qt::WA_DeleteOnClose);
            log->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
            app.expectShownFit("recognition log");
            app.closeShown();
        }

        // Recognising with an outside tool, as the subtitle panel opens it.
        {
            SubtitleStore *subtitles = deps.subtitleStore();
            // As with the export options, a flag in the store brings the sheet up. It must be one
            // that the app opens itself, so it is found by type and waited for.
            subtitles->setManualRecognitionPresented(true);
            ASSERT_TRUE(AsyncTest::waitUntil([&] {
                auto *sheet = main->findChild<ManualRecognitionSheet *>();
                return sheet && sheet->isVisible();
            }));
            app.expectShownFit("recognising with an outside tool");
            // Switched off through the store too, so the flag is down again when the next language
            // sets it, and that setting is a change once more.
            subtitles->setManualRecognitionPresented(false);
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return app.shownWindows().isEmpty(); }));
        }

        // The player's speed choices, in their pop-up under the player.
        {
            auto *popover = new PlayerPopover(new PlayerSpeedOptions(deps.videoStore()), 0, main);
            popover->setAttribute(Qt::WA_DeleteOnClose);
            popover->showAt(main->readyView());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
            app.expectShownFit("player speeds");
            app.closeShown();
        }

        // The questions drawn in the main window: quitting during a recognition,
        // stopping a batch, a stopped recognition's outcome.
        {
            DialogLayerStack *layers = main->readyView()->dialogLayers();
            // The three are made together, with the texts of the language now shown, and put in
            // the layer one at a time. Until its turn comes a question has no parent and is not
            // shown, so it does not count as an open window.
            const QList<QWidget *> questions = {
                new QuitConfirmDialog(L10n::text(L10nKeys::Quit::recognitionTitle),
                                      LocalizedDomain::recognitionQuitBody(RecognitionBackend::cloud),
                                      L10n::text(L10nKeys::Quit::cancelAndQuit),
                                      L10n::text(L10nKeys::Quit::continueAndQuit), [] {}, [] {}),
                new RecognitionCancelConfirmDialog(L10n::text(L10nKeys::Batch::cancelConfirmTitle),
                                                   L10n::text(L10nKeys::Batch::cancelConfirmTitle),
                                                   L10n::text(L10nKeys::Batch::cancelConfirm),
                                                   L10n::text(L10nKeys::Batch::cancelKeep), [] {}, [] {}),
                new RecognitionCancelResultDialog(L10n::text(L10nKeys::Recognition::cancelResultTitle),
                                                  L10n::text(L10nKeys::Recognition::cancelResultTitle), true, [] {},
                                                  [] {}),
            };
            for (QWidget *question : questions) {
                layers->setLayer(1, question);
                settle();
                SCOPED_TRACE(WidgetReach::describe(question).toStdString());
                // The question is a child of the main window, which is why misfits() leaves out
                // its edge test. Its place is compared with the main window's own rectangle
                // instead, both in that window's coordinates.
                EXPECT_TRUE(main->rect().contains(WidgetReach::inWindow(question)));
                const QStringList out = misfits(question, screen);
                EXPECT_TRUE(out.isEmpty()) << joined(out);
                // Empties the layer before the next question goes in, and after the last one
                // leaves the editor uncovered for the steps that follow.
                layers->setLayer(1, nullptr);
            }
        }

        // The receipt of a finished export, in its layer over the main window.
        {
            ProgressWindowSnapshot done;
            done.completionReceipt = finishedReceipt();
            // The 3 in the message goes with the three items of finishedReceipt(). The message is
            // translated here, whereas the receipt holds fixed names that are the same in every
            // language.
            done.completionMessage = L10n::text(L10nKeys::Message::exportVideosDone, {3, QStringLiteral("2:05")});
            auto *progress = new ProgressWindow({}, deps.configStore());
            progress->setSnapshot(done);
            DialogLayerStack *layers = main->readyView()->dialogLayers();
            // Uses the layer and the dimming that the app has for this window, so it is laid out
            // under the same conditions. It is a child of the main window and needs the comparison
            // with main->rect() below.
            layers->setLayer(ExportWorkflowInstaller::kProgressLayer, progress, {}, ProgressWindow::kBackdropDim);
            settle();
            SCOPED_TRACE("export receipt");
            EXPECT_TRUE(main->rect().contains(WidgetReach::inWindow(progress)));
            const QStringList out = misfits(progress, screen);
            EXPECT_TRUE(out.isEmpty()) << joined(out);
            layers->setLayer(ExportWorkflowInstaller::kProgressLayer, nullptr);
        }
    }
}

// A subtitle document of a few cues, as an import brings it.
SubtitleDocument fewCues()
{
    // The capabilities claim speakers, emotions and word timing, so the panel may offer what
    // belongs to them, although the cues themselves hold a speaker and no emotion or words.
    SubtitleDocument d;
    d.language = QStringLiteral("en-GB");
    d.source.kind = SubtitleSource::Kind::recognizer;
    d.source.displayName = QStringLiteral("Doubao speech recognition (large model)");
    d.capabilities.speaker = true;
    d.capabilities.emotion = true;
    d.capabilities.timing = SubtitleCapabilities::Timing::word;
    for (int i = 0; i < 3; ++i) {
        SubtitleCue cue;
        cue.id = SubtitleCue::positionalId(i + 1);
        // The cues run 200–1200, 1400–2400 and 2600–3600 ms: each lasts a second, with 200 ms
        // between them, and the last ends within the 4 s of the clip that App opens.
        cue.startMs = 200 + i * 1200;
        cue.endMs = cue.startMs + 1000;
        cue.text = QStringLiteral("The harbour at dusk, line %1").arg(i + 1);
        cue.speaker = SubtitleSpeaker{QStringLiteral("spk"), QStringLiteral("Ann")};
        d.cues.push_back(cue);
    }
    return d;
}

// What an import of a file with a fault of each kind reports, in the language shown now.
SubtitleImportPreparation faultyImport()
{
    using Severity = SubtitleImportIssue::Severity;
    namespace Issue = L10nKeys::ImportIssue;
    // The texts of the findings are looked up while this runs, so it has to be called again for
    // each language; a result kept from an earlier one would show that language's words.
    SubtitleImportPreparation p;
    p.document = fewCues();
    p.report.format = SubtitleFileFormat::srt;
    p.report.cueCount = 3;
    // Matches fewCues(): the first cue starts at 200 ms and the last ends at 3600 ms. Change the
    // two together.
    p.report.timeRange = QStringLiteral("00:00:00,200 – 00:00:03,600");
    // The number is turned into a qint64 and then into a translated position, which is itself put
    // into the longer texts below. Those are therefore measured with their full length in each
    // language.
    const auto cue = [](int n) { return L10n::text(Issue::cuePosition, {qint64(n)}); };
    p.report.issues = {
        {QUuid::createUuid(), Severity::warning,
         L10n::text(Issue::videoMismatch, {QStringLiteral("harbour at dusk, the long version.mp4"),
                                           QStringLiteral("harbour.mp4")})},
        {QUuid::createUuid(), Severity::error, L10n::text(Issue::endBeforeStart, {cue(2), 1200, 2400})},
        {QUuid::createUuid(), Severity::error, L10n::text(Issue::emptyText, {cue(3)})},
        {QUuid::createUuid(), Severity::warning, L10n::text(Issue::overflow, {cue(3), QStringLiteral("1.5")})},
        {QUuid::createUuid(), Severity::warning, L10n::text(Issue::missingConfidence)},
    };
    return p;
}

// Opens each drop-down list of the combo boxes shown under `root` and checks
// that it fits and shows each choice whole.
void expectDropDownsFit(App &app, QWidget *root, const std::string &what)
{
    // An ASSERT in here leaves this function and not the walk that called it, so the pages that
    // follow are still measured.
    const QRect screen = app.window->screen()->availableGeometry();
    for (QComboBox *combo : root->findChildren<QComboBox *>()) {
        // Boxes on pages not in view are passed over. So are empty ones: QComboBox opens no list
        // when it has no entries, and the wait below would then fail.
        if (!combo->isVisibleTo(root) || combo->count() == 0)
            continue;
        SCOPED_TRACE(what + ", drop-down of " + WidgetReach::describe(combo).toStdString());
        combo->showPopup();
        // The list stands in a top-level window of its own, apart from the combo box, so that
        // window is the one to wait for and to compare with the screen.
        QWidget *list = combo->view()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        settle();
        EXPECT_TRUE(screen.contains(list->frameGeometry()))
            << WidgetReach::describe(list).toStdString() << " outside the screen";
        // The choices are measured through the combo box and not with misfits(), because a list
        // may scroll: what matters is that each choice can be read whole.
        const QStringList out = WidgetReach::cutChoices(combo);
        EXPECT_TRUE(out.isEmpty()) << joined(out);
        // Closed before the next one opens, with the events run, so that one list's popup is gone
        // when the next is measured.
        combo->hidePopup();
        QCoreApplication::processEvents();
    }
}

// A page of the main window before the editor: it fits a window of the
// screen's room, with room to spare for nothing it needs.
void expectPageFits(QWidget *page, const QRect &screen, const std::string &what)
{
    // Takes over `page`: adding it to the layout makes it a child of `host`, and it is deleted
    // with `host` at the end. Callers pass a new widget and must not use it afterwards.
    SCOPED_TRACE(what);
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // The larger of what the layout asks for and a minimum set outright, taken for width and
    // height separately. For example, a hint of 500 × 700 and a set minimum of 600 × 400 give 600
    // × 700, which a screen of 800 × 600 is too low for.
    const QSize needs = host.minimumSizeHint().expandedTo(host.minimumSize());
    EXPECT_LE(needs.width(), screen.width()) << "needs " << needs.width() << " wide";
    EXPECT_LE(needs.height(), screen.height()) << "needs " << needs.height() << " high";
    // Given the whole room, as a main window filling the screen would be. The size needed is
    // checked above, before this, since a window that is too small would otherwise be enlarged and
    // hide the reason.
    host.setGeometry(screen);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    settle();
    // The host is put over the screen by this function, so its edges say nothing about the page.
    // That leaves reach and texts to check, without the edge test of misfits().
    const QStringList out = WidgetReach::unreachableControls(&host) + WidgetReach::cutTexts(&host);
    EXPECT_TRUE(out.isEmpty()) << joined(out);
}

// Walks the questions and messages, the pop-overs, the "…" menus, the
// drop-down lists and the pages before the editor in every built-in language
// on the screen this run was started on.
void walkEveryMessageAndPopOver()
{
    // Like walkEveryWindow(), one app for every language, so each step closes what it opened. The
    // steps need the editor on show; the one that ends on the welcome page therefore comes after
    // the loop.
    App app;
    ASSERT_TRUE(app.open());
    KadrelMainWindow *main = app.window.get();
    AppDependencies &deps = app.dependencies();
    const QRect screen = main->screen()->availableGeometry();
    ASSERT_EQ(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()), qEnvironmentVariable(kScreenVariable));
    // Gives the subtitle panel something to act on before the loop, once for all languages. The
    // imports opened below are turned down, so these cues stay.
    deps.subtitleStore()->applyImportedDocument(fewCues());
    ReadyRootView *ready = main->readyView();

    const QStringList languages = LanguagePackCatalog::builtInIDs();
    ASSERT_GE(languages.size(), 2);
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        ScopedLanguage shown{language};

        // The drop-down lists of every settings page.
        {
            QWidget *settings = main->auxiliaryWindows()->open(AuxiliaryWindow::settingsId);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
            auto *panel = settings->findChild<ConfigPanel *>();
            ASSERT_TRUE(panel);
            for (const SettingsPage page : panel->pages()) {
                panel->setSelection(page);
                // The new page must be in view before its boxes are looked for, because
                // expectDropDownsFit() goes by visibility and would otherwise find those of the
                // page before.
                QCoreApplication::processEvents();
                expectDropDownsFit(app, settings, "settings, " + rawValueUtf8(page));
            }
            app.closeShown();
        }

        // The review of a subtitle import with findings of each kind, and the
        // question before it replaces the video's subtitles.
        {
            SubtitleImportPreparation clean = faultyImport();
            // The same document and report with the findings taken out, so the two sheets differ
            // in nothing but the list of faults.
            clean.report.issues.clear();
            auto *valid = new SubtitleImportReviewSheet(clean, true, [] {}, main);
            valid->setAttribute(Qt::WA_DeleteOnClose);
            valid->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(valid));
            app.expectShownFit("subtitle import review, nothing found");
            valid->importButton()->click();
            // The question is a second window over the review, so the check after this measures
            // both. closeShown() turns them down and the import callback is empty, so the
            // subtitles are not replaced.
            ASSERT_TRUE(valid->replaceConfirmation() && QTest::qWaitForWindowExposed(valid->replaceConfirmation()));
            app.expectShownFit("subtitle import, replacing the subtitles");
            app.closeShown();

            auto *review = new SubtitleImportReviewSheet(faultyImport(), true, [] {}, main);
            review->setAttribute(Qt::WA_DeleteOnClose);
            review->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(review));
            app.expectShownFit("subtitle import review with findings");
            app.closeShown();
        }

        // The subtitle panel's "…" menu and the style and information pop-overs it opens.
        {
            SubtitleActions *actions = nullptr;
            // More than one of these may exist in the main window, for instance for different
            // layouts. The one on show is taken, the last if several are, and having none stops
            // the walk.
            for (SubtitleActions *candidate : main->findChildren<SubtitleActions *>()) {
                if (candidate->isVisible())
                    actions = candidate;
            }
            ASSERT_TRUE(actions);
            actions->moreButton()->click();
            // The click goes through the button as a user's would, and the menu is then waited
            // for, as it need not be up when click() returns.
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return actions->moreMenu()->isVisible(); }));
            app.expectShownFit("subtitle panel, more menu");
            app.closeShown();
            for (const auto which : {SubtitleActions::ActionPopover::style, SubtitleActions::ActionPopover::info}) {
                actions->openPopover(which);
                ASSERT_TRUE(actions->popoverContent());
                // The content sits inside a pop-over window, and it is that window that is exposed
                // and searched for drop-down lists.
                ASSERT_TRUE(QTest::qWaitForWindowExposed(actions->popoverContent()->window()));
                app.expectShownFit(which == SubtitleActions::ActionPopover::style ? "subtitle style"
                                                                                  : "subtitle information");
                // Done before closeShown(): the boxes belong to the pop-over and go with it.
                expectDropDownsFit(app, actions->popoverContent()->window(), "subtitle pop-over");
                app.closeShown();
            }
        }

        // The segment list's "…" menu, the toolbar's menus and the video's facts.
        {
            CutSegmentsHeaderActions *segments = nullptr;
            for (CutSegmentsHeaderActions *candidate : main->findChildren<CutSegmentsHeaderActions *>()) {
                if (candidate->isVisible())
                    segments = candidate;
            }
            ASSERT_TRUE(segments);
            QMenu *more = segments->moreButton()->menu();
            ASSERT_TRUE(more);
            // Shown by hand at the lower left corner of its button. popup() returns at once, so
            // the menu can be measured while it is open.
            more->popup(segments->moreButton()->mapToGlobal(QPoint(0, segments->moreButton()->height())));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(more));
            app.expectShownFit("segment list, more menu");
            more->close();
            QCoreApplication::processEvents();

            HeaderToolbar *header = ready->header();
            for (QMenu *menu : {header->videoSwitcherMenu(), header->speedPresetMenu()}) {
                // A menu that the toolbar does not have at present is passed over and not counted
                // as a failure.
                if (!menu)
                    continue;
                // Sent ahead of popup(), so entries that are filled in on this signal are there
                // before the menu works out its size and place. popup() sends it again, so a
                // handler has to bear being called twice.
                Q_EMIT menu->aboutToShow();
                menu->popup(header->mapToGlobal(QPoint(0, header->height())));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
                app.expectShownFit("toolbar menu");
                menu->close();
                QCoreApplication::processEvents();
            }
            VideoInfoTooltip *facts = header->videoInfoButton();
            ASSERT_TRUE(facts);
            facts->togglePopover();
            // The pointer is tested first, since a toggle may leave no pop-over, and waiting on a
            // null one would crash instead of failing.
            ASSERT_TRUE(facts->popover() && QTest::qWaitForWindowExposed(facts->popover()));
            app.expectShownFit("the video's facts");
            app.closeShown();
        }

        // The player's pop-ups: volume, the overflow's controls, the video's facts.
        {
            // Counts the pop-ups really opened. Hidden controls and those without a pop-over are
            // passed over, so without this count a player that showed no control at all would
            // pass.
            int shown = 0;
            for (PlayerPopoverControl *control : main->findChildren<PlayerPopoverControl *>()) {
                if (!control->isVisible())
                    continue;
                control->togglePopover();
                if (!control->popover())
                    continue; // a control without its button opens nothing
                ++shown;
                ASSERT_TRUE(QTest::qWaitForWindowExposed(control->popover()));
                app.expectShownFit(std::string("player pop-up of ") + control->metaObject()->className());
                // Needed before the next control: expectShownFit() measures everything on show,
                // and the name it is given is that of one control.
                app.closeShown();
            }
            EXPECT_GT(shown, 0);
        }

        // A segment row's menu.
        {
            SegmentRowOverlay *row = nullptr;
            for (SegmentRowOverlay *candidate : main->findChildren<SegmentRowOverlay *>()) {
                // Prefers a visible row but makes do with a hidden one, as the menu is made
                // without the row being on show. With rows hidden, visible, hidden in that order,
                // the first is taken, then replaced by the second, and the third is ignored.
                if (candidate->isVisible() || !row)
                    row = candidate;
            }
            ASSERT_TRUE(row);
            QMenu *menu = row->makeRowMenu();
            // makeRowMenu() is called anew for every language, so each menu deletes itself once
            // closed and does not pile up.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(main->mapToGlobal(main->rect().center()));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            app.expectShownFit("segment row menu");
            app.closeShown();
        }

        // The quick-cut row's export menu and group picker, over the player.
        for (QuickCutRow *row : main->findChildren<QuickCutRow *>()) {
            // The first row on show stands for them all, and the loop ends after it. Where the
            // screen's layout shows no such row, the step is passed over.
            if (!row->isVisible())
                continue;
            QMenu *menu = row->makeExportMenu();
            menu->popup(row->mapToGlobal(QPoint(0, row->height())));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            app.expectShownFit("quick-cut export menu");
            app.closeShown();
            // Opened after the export menu is closed, so the two pop-ups are measured one by one.
            row->openGroupPicker();
            ASSERT_TRUE(row->groupPopover() && QTest::qWaitForWindowExposed(row->groupPopover()));
            app.expectShownFit("quick-cut group picker");
            app.closeShown();
            break;
        }

        // The guides over the editor, each pointing at its area.
        {
            GuidanceStore *guidance = deps.guidanceStore();
            for (const auto guide : {GuidanceStore::Guide::timeline, GuidanceStore::Guide::waveform,
                                     GuidanceStore::Guide::quickCut}) {
                SCOPED_TRACE("guide " + std::to_string(int(guide)));
                // Asks the store to show the guide again, so it appears even if it was seen
                // before. Every language can then bring it up.
                guidance->review(guide);
                GuidePopover *popover = nullptr;
                const bool presented = AsyncTest::waitUntil([&] {
                    for (GuidePopoverPresenter *presenter : main->findChildren<GuidePopoverPresenter *>()) {
                        // Several presenters may exist, and the one for this guide may take a
                        // moment to show itself. The search is repeated until one has a visible
                        // pop-over, and `popover` keeps what was found for the checks below.
                        if (presenter->guide() == guide && presenter->isPresented() && presenter->popover()
                            && presenter->popover()->isVisible())
                            popover = presenter->popover();
                    }
                    return popover != nullptr;
                });
                // The timeline is on every layout; the others' areas may be folded away.
                if (guide == GuidanceStore::Guide::timeline) {
                    ASSERT_TRUE(presented);
                }
                if (!presented)
                    continue;
                settle();
                // The guide is compared with the main window's rectangle, as it points at an area
                // inside it; misfits() adds the screen's edge if the guide is a window of its own.
                EXPECT_TRUE(main->rect().contains(WidgetReach::inWindow(popover)))
                    << WidgetReach::describe(popover).toStdString();
                const QStringList out = misfits(popover, screen);
                EXPECT_TRUE(out.isEmpty()) << joined(out);
                // Put away before the next guide, so that it does not cover it, and so that the
                // next language starts without one.
                guidance->dismiss(guide);
            }
        }

        // The batch window's steps: the files, then the operations.
        {
            // Opened through the store, so the app makes the sheet and the store can be moved from
            // step to step. The sheet follows the store, and no button has to be found and
            // pressed.
            BatchStore *batch = deps.batchStore();
            batch->open();
            ASSERT_TRUE(AsyncTest::waitUntil([&] {
                auto *sheet = main->findChild<BatchProcessSheet *>();
                return sheet && sheet->isVisible();
            }));
            app.expectShownFit("batch window, files");
            // The files are chosen before going on, as the operations apply to the chosen files.
            batch->selectAll();
            batch->goToOperationSelection();
            // The operations are read from the store, so a new one is measured without a change
            // here. Its id goes into the trace, which tells which operation's settings did not
            // fit.
            for (const auto &operation : batch->operations()) {
                batch->setSelectedOperationID(operation->id());
                app.expectShownFit("batch window, operation " + operation->id().toStdString());
            }
            batch->close();
            // The store closes the sheet, and the wait ends once no window besides the main one is
            // left.
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return app.shownWindows().isEmpty(); }));
        }

        // The export's and the proxy's progress in their layer, a question
        // about files already there, an export that stopped part-way.
        {
            // Filled in as far as a running export would fill it, with long figures and a full
            // list of ffmpeg arguments. A field left empty would give its row nothing to measure.
            ExportProgressState running;
            running.segmentPercent = 42.5;
            running.overallPercent = 17.25;
            running.totalSegments = 3;
            running.currentSegment = 1;
            running.frame = QStringLiteral("1204");
            running.fps = QStringLiteral("61.8");
            running.bitrate = QStringLiteral("4210.3kbits/s");
            running.totalSize = QStringLiteral("12.4MiB");
            running.speed = QStringLiteral("2.47x");
            running.outTime = QStringLiteral("00:00:40.12");
            running.elapsed = QStringLiteral("0:00:19");
            running.exportType = QStringLiteral("Master");
            running.exportFormat = QStringLiteral("mp4");
            running.exportSize = QStringLiteral("1920×1080");
            running.exportFps = QStringLiteral("25");
            running.exportRateControlMode = QStringLiteral("CRF");
            running.exportCrf = QStringLiteral("18");
            running.exportPreset = QStringLiteral("medium");
            running.exportParams = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"),
                                    QStringLiteral("18"), QStringLiteral("-preset"), QStringLiteral("medium"),
                                    QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                                    QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k")};
            ProgressWindowSnapshot exporting;
            exporting.isExporting = true;
            exporting.progress = running;
            // Copied from the export, so a proxy being made has both flags set and the same
            // figures; what differs on show comes from the one flag added.
            ProgressWindowSnapshot proxy = exporting;
            proxy.isGeneratingProxy = true;
            // Neither running nor finished: the paths alone make the window ask. They are long, to
            // try the width.
            ProgressWindowSnapshot overwrite;
            overwrite.overwritePaths = QStringList{
                QStringLiteral("/home/someone/Videos/Kadrel/harbour at dusk/Segment 1 - Master.mp4"),
                QStringLiteral("/home/someone/Videos/Kadrel/harbour at dusk/Segment 2 - Master.mp4")};
            ProgressWindowSnapshot stopped;
            stopped.errorMessage = QStringLiteral("No space left on device");
            // An export that stops part-way has an error and a receipt of what was finished before
            // it, so the window has to find room for both.
            stopped.failureReceipt = finishedReceipt();
            const std::pair<const char *, ProgressWindowSnapshot> states[] = {
                {"export running", exporting}, {"proxy being made", proxy},
                {"files already there", overwrite}, {"export stopped part-way", stopped}};
            DialogLayerStack *layers = ready->dialogLayers();
            for (const auto &[what, snapshot] : states) {
                SCOPED_TRACE(what);
                // A new window for each state, so that nothing laid out for one state lingers in
                // the next and hides a misfit.
                auto *progress = new ProgressWindow({}, deps.configStore());
                progress->setSnapshot(snapshot);
                layers->setLayer(ExportWorkflowInstaller::kProgressLayer, progress, {}, ProgressWindow::kBackdropDim);
                settle();
                EXPECT_TRUE(main->rect().contains(WidgetReach::inWindow(progress)));
                const QStringList out = misfits(progress, screen);
                EXPECT_TRUE(out.isEmpty()) << joined(out);
                // Clears the layer for the next state and, at the end, for the toolbar and the
                // questions that follow.
                layers->setLayer(ExportWorkflowInstaller::kProgressLayer, nullptr);
            }
        }

        // The toolbar, and the toolbar while a proxy is being made: its items
        // keep their texts whole (the path shortens by design, its whole text
        // a press away).
        {
            VideoStore *video = deps.videoStore();
            // The plain toolbar goes first, because marking the proxy changes the store and would
            // colour both rounds the other way about.
            for (const bool generating : {false, true}) {
                SCOPED_TRACE(generating ? "toolbar while a proxy is made" : "toolbar");
                if (generating)
                    video->markGeneratingProxy();
                settle();
                QStringList out;
                for (const QString &line :
                     WidgetReach::unreachableControls(ready->header()) + WidgetReach::cutTexts(ready->header())) {
                    // The findings are text lines that begin with the widget's class, so the path
                    // button is left out by its name. Renaming that class would bring its
                    // shortened path back as a failure.
                    if (!line.startsWith(QLatin1String("VideoPathButton ")))
                        out.append(line);
                }
                EXPECT_TRUE(out.isEmpty()) << joined(out);
            }
            // Ends what the second round began. The next language must start with the plain
            // toolbar again.
            video->markProxyGenerationEnded();
        }

        // The questions and messages of the app.
        {
            // Takes a box made by the caller and lets it delete itself on closing. An ASSERT in
            // the lambda returns from the lambda alone, so one message that does not open does not
            // keep the others from being tried.
            const auto expectMessageFits = [&](QDialog *box, const std::string &what) {
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
                app.expectShownFit(what);
                app.closeShown();
            };
            expectMessageFits(new MissingHistoryFileAlert(
                                  QStringLiteral("/home/someone/Videos/Kadrel/harbour at dusk, the long version.mp4"), main),
                              "a recent video gone");
            ProjectPersistenceErrorInfo error;
            error.message = L10n::text(L10nKeys::Root::loadProjectFailedTitle);
            error.projectURL = QStringLiteral("/home/someone/.local/share/Kadrel/Projects/harbour/project.json");
            expectMessageFits(new ProjectLoadErrorAlert(error, main), "a project that cannot be read");
            ToolVersionWarning old;
            // Version texts as a distribution's packages have them, longer than plain numbers, so
            // the message is measured with a realistic width.
            old.detected = QStringLiteral("4.4.2-0ubuntu0.22.04.1");
            old.minimum = QStringLiteral("6.0");
            old.upgradeCandidate = QStringLiteral("7:6.1.1-3ubuntu5");
            expectMessageFits(new ToolVersionAlert(old, main), "an old ffmpeg");
            VideoLoadFailure failure;
            failure.path = QStringLiteral("/home/someone/Videos/harbour at dusk, the long version.mp4");
            failure.reason = QStringLiteral("Invalid data found when processing input");
            expectMessageFits(new VideoLoadFailureAlert(failure, main), "a video that cannot be opened");
            expectMessageFits(new ExportPresetNameAlert([](const QString &) { return std::nullopt; }, main),
                              "naming a template");
            expectMessageFits(SettingsConfirmation::open(main, L10n::text(L10nKeys::Shortcuts::resetConfirmTitle),
                                                         L10n::text(L10nKeys::Shortcuts::resetConfirmMessage),
                                                         L10n::text(L10nKeys::Common::resetDefault), [] {}),
                              "a settings question");

            expectMessageFits(SettingsConfirmation::alert(main, L10n::text(L10nKeys::Shortcuts::resetConfirmTitle),
                                                          L10n::text(L10nKeys::Shortcuts::resetConfirmMessage)),
                              "a settings alert");

            // The cloud batch's estimate before it starts, asking for consent first.
            for (const bool consent : {false, true}) {
                // `consent` tells whether consent has been given. Without it the sheet bears the
                // privacy title and button and asks for it; with it, the title and button of the
                // estimate. requiresPrivacyConsent is therefore its opposite.
                BatchStartConfirmation confirmation;
                confirmation.title =
                    L10n::text(consent ? L10nKeys::Batch::cloudEstimateTitle : L10nKeys::Batch::cloudPrivacyTitle);
                confirmation.subtitle = L10n::text(L10nKeys::Batch::cloudConfirmSubtitle);
                confirmation.confirmTitle =
                    L10n::text(consent ? L10nKeys::Cloud::preflightStart : L10nKeys::Batch::cloudPrivacyConfirm);
                confirmation.requiresPrivacyConsent = !consent;
                BatchStartEstimate estimate;
                estimate.fileCount = 12;
                estimate.durationMs = 3'725'000;
                estimate.unknownLengthCount = 1;
                estimate.billedMinutes = 64;
                // 64 billed minutes at 30 points each make 1920. The 1500 available fall 420
                // short, so the sheet is measured with too few points, the opposite of the single
                // recognition's check in walkEveryWindow(). The known length, 3'725'000 ms, is 62
                // min 5 s, below the minutes billed.
                estimate.points = 1920;
                estimate.pointsPerMinute = 30;
                estimate.availablePoints = 1500;
                confirmation.estimate = estimate;
                confirmation.skippedCount = 2;
                confirmation.overLimitCount = 1;
                expectMessageFits(new BatchStartConfirmationSheet(confirmation, deps.batchStore(), deps.configStore(),
                                                                  deps.cloudAccountStore(), main),
                                  consent ? "the cloud batch's estimate" : "the cloud batch's consent");
            }

            // Clearing every cut point asks first.
            {
                CutSegmentsHeaderActions *segments = nullptr;
                for (CutSegmentsHeaderActions *candidate : main->findChildren<CutSegmentsHeaderActions *>()) {
                    if (candidate->isVisible())
                        segments = candidate;
                }
                ASSERT_TRUE(segments);
                // Triggers the action behind the menu entry, which puts up a question and must not
                // clear anything yet.
                segments->clearAllAction()->trigger();
                ASSERT_TRUE(segments->clearAllDialog() && QTest::qWaitForWindowExposed(segments->clearAllDialog()));
                app.expectShownFit("clearing every cut point");
                app.closeShown();
                // An ASSERT, as the languages still to come need these three segments. It also
                // shows that turning the question down, as closeShown() does, keeps the cuts.
                ASSERT_EQ(deps.cutPointStore()->segments().size(), 3u) << "the question's Cancel cleared the cuts";
            }

            DialogLayerStack *layers = ready->dialogLayers();
            // One item of each of three kinds, with a long path and a reason, so the dialog has
            // its full list to fit. The reasons come from the system and are not translated.
            const QList<UnsavedEdits::Item> unsaved = {
                {UnsavedEdits::Kind::project, QStringLiteral("/home/someone/.local/share/Kadrel/Projects/harbour/project.json"),
                 QStringLiteral("No space left on device")},
                {UnsavedEdits::Kind::subtitles, QStringLiteral("/home/someone/Videos/harbour.kadrel-subtitles.json"),
                 QStringLiteral("No space left on device")},
                {UnsavedEdits::Kind::settings, QStringLiteral("/home/someone/.config/Kadrel/Kadrel.conf"),
                 QStringLiteral("Read-only file system")}};
            // Goes into the layer that the other questions use, and so is compared with the main
            // window's rectangle and taken out again at the end.
            auto *quit = new UnsavedQuitDialog(unsaved, [] {}, [] {}, [] {});
            layers->setLayer(1, quit);
            settle();
            SCOPED_TRACE("quitting with unsaved edits");
            EXPECT_TRUE(main->rect().contains(WidgetReach::inWindow(quit)));
            const QStringList out = misfits(quit, screen);
            EXPECT_TRUE(out.isEmpty()) << joined(out);
            layers->setLayer(1, nullptr);
        }

        // The pages before the editor: checking, the tools missing, a failed check.
        {
            // These pages stand in for the editor in the main window and are handed over to
            // expectPageFits(), which deletes them.
            expectPageFits(new BootstrapCheckingView(), screen, "checking for the tools");
            ToolLocatorCheck missing;
            // Both tools are missing and three folders were searched, so the page has its lists
            // filled; the long folder name tries the width.
            missing.missingTools = {QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")};
            missing.searchedDirectories = {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"),
                                           QStringLiteral("/home/someone/.local/share/Kadrel/tools/bin")};
            expectPageFits(new SetupRequiredView(missing, {}, &app.dialogs), screen, "the tools missing");
            expectPageFits(new BootstrapFailureView(L10n::text(L10nKeys::App::bootstrapLocateFailure), [] {}, [] {}),
                           screen, "the check failed");
        }
    }

    // A video that cannot be opened: the welcome page again, and the message
    // saying why, in every language.
    const QString broken = QDir(app.home.path()).filePath(QStringLiteral("harbour at dusk, cut short.mp4"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    deps.projectStore()->openVideoExternal(broken, QFileInfo(broken).fileName());
    // The opening fails later than the call returns. Both effects are waited for, the message and
    // the welcome page, because the loop below measures the two together.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return ready->videoLoadFailureAlert() && ready->showsWelcome(); }));
    // Here the message stays open while the language changes, unlike the windows above, which are
    // made anew for each. So this also measures the texts after a change of language on a window
    // already shown, and settle() gives the new lengths time to be laid out.
    for (const QString &language : languages) {
        SCOPED_TRACE("a video that cannot be opened, " + language.toStdString());
        ScopedLanguage shown{language};
        settle();
        // (A recent video's folder is shortened in its middle where the
        // row is narrower, the whole path its tooltip.)
        QStringList out;
        for (const QString &line : WidgetReach::unreachableControls(main) + WidgetReach::cutTexts(main)) {
            // Leaves out labels whose text starts with a slash, that is, a path; other shortened
            // labels are still reported.
            if (!line.startsWith(QLatin1String("ElidedLabel \"/")))
                out.append(line);
        }
        EXPECT_TRUE(out.isEmpty()) << joined(out);
        app.expectShownFit("the message of a video that cannot be opened");
    }
}

// Runs the test under way once on each screen, each in a program of its own,
// both at once; each run walks with `walk`.
void walkOnEachScreen(const std::function<void()> &walk)
{
    // The variable tells the two roles apart. Unset, this program starts the others and measures
    // nothing itself; set, it is one of those runs and walks its screen. Without the early return
    // a run would start further runs without end.
    if (!qEnvironmentVariableIsEmpty(kScreenVariable)) {
        walk();
        return;
    }
    // Each screen in a run of its own, both at once.
    QTemporaryDir dir;
    // Declared after `dir`, so the processes are destroyed before the folder with their screen
    // files is. They are held by pointer because a QProcess can be neither copied nor moved.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QSize screen : kScreens) {
        const QString config = dir.filePath(QStringLiteral("screen-%1x%2.json").arg(screen.width()).arg(screen.height()));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A single screen with its corner at 0,0, at 96 dots an inch and a ratio of 1, so a point
        // is a pixel and the sizes of kScreens are the sizes measured.
        const QJsonObject only{{QStringLiteral("name"), QStringLiteral("fit")},
                               {QStringLiteral("x"), 0},
                               {QStringLiteral("y"), 0},
                               {QStringLiteral("width"), screen.width()},
                               {QStringLiteral("height"), screen.height()},
                               {QStringLiteral("logicalDpi"), 96},
                               {QStringLiteral("logicalBaseDpi"), 96},
                               {QStringLiteral("dpr"), 1}};
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), QJsonArray{only}}}).toJson());
        // Closed before the process starts, so the whole text is on disk when the platform plugin
        // reads it.
        file.close();
        auto run = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces a platform set in the surrounding environment, which is otherwise passed on as
        // it is.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QString::fromLatin1(kScreenVariable),
                           QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
        run->setProcessEnvironment(environment);
        // Errors and ordinary output arrive in one stream, so the text printed with a failure has
        // Qt's warnings beside the test's own lines.
        run->setProcessChannelMode(QProcess::MergedChannels);
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The run is given the name of the test under way, so it comes back into the same test and
        // from there into walkOnEachScreen(), this time with the variable set.
        run->start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=%1.%2")
                        .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
        runs.push_back(std::move(run));
    }
    // Waiting starts after every run has been started, so the whole takes about as long as the
    // slowest and not the sum of them.
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(named(kScreens[i]));
        QProcess &run = *runs[i];
        // No time limit: a walk through every language may be long, and its length depends on the
        // machine.
        ASSERT_TRUE(run.waitForFinished(-1));
        const QString output = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        // A filter that matches no test also ends normally with exit code 0. Asking for the line
        // that one test passed makes sure that the walk was really run.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

} // namespace

// The body runs in the starting program and once more in each run it starts; the suite and test
// name are what those runs are filtered by, so they may be changed freely as long as they stay
// unique.
TEST(WindowsFit, EveryWindowSheetMenuAndPopUpFitsTheSmallestScreensInEveryLanguage)
{
    walkOnEachScreen(walkEveryWindow);
}

// Kept apart from the test above so each has an app of its own, and a walk that is stopped early
// in one does not take the other with it.
TEST(WindowsFit, EveryMessagePopOverDropDownAndStartPageFitsTheSmallestScreensInEveryLanguage)
{
    walkOnEachScreen(walkEveryMessageAndPopOver);
}
