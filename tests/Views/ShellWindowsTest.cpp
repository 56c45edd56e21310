/*
 * Drives the main window, its auxiliary windows, the setup screen and the version alert as a user
 * would, through real widgets but with a fake player, scripted file dialogs and a recorded quit.
 * The fixture's `answer` stands for the tool search: a test sets it, calls `start()`, then
 * `settle()` with the state it expects, and a later check started by a button, a key or `run()`
 * reads whatever `answer` holds by then. The state reached decides what shows: the setup screen,
 * the failure page or the ready page, which `openVideo()` takes on to a real clip. The tests at
 * the end need no main window and build the setup view and the alert directly from made-up package
 * managers.
 */
#include "App/AppBootstrap.h"
#include "App/AppDelegate.h"
#include "App/AppDependencies.h"
#include "Commands/KadrelCommands.h"
#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/App.h"
#include "Localization/L10nKeys/Setup.h"
#include "Localization/L10nKeys/Update.h"
#include "Localization/L10nPlatformKeys.h"
#include "Models/WindowPlacement.h"
#include "Platform/PackageCandidate.h"
#include "Platform/PackageManagerDetector.h"
#include "Platform/ToolchainRequirement.h"
#include "Platform/VersionOrder.h"
#include "Platform/ToolLocator.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Stores/Config/SettingsRouter.h"
#include "Stores/Video/ProjectStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"
#include "support/FakeFileDialogService.h"
#include "support/FakePlayerBackend.h"
#include "support/UrlOpenRecorder.h"
#include "Views/App/AuxiliaryWindows.h"
#include "Views/App/BootstrapFailureView.h"
#include "Views/App/HeaderToolbar.h"
#include "Views/App/KadrelMainWindow.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/ToolVersionAlert.h"
#include "Views/Settings/ConfigPanel.h"
#include "Views/Setup/SetupRequiredView.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Timeline/TimelineShortcutRow.h"
#include "Views/Timeline/TimelineView.h"
#include "Views/Video/PlayerControlRow.h"
#include "Views/Video/PlayerView.h"
#include "Views/Waveform/WaveformView.h"
#include "Views/Welcome/WelcomeView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the result of a successful search without looking at the disk: the two paths are just
// `folder` plus the tool names. It is enough to reach the ready state, but tests that open a video
// take `systemToolsFound()` instead, because there the tools have to run. A `warning` does not
// stop the search from succeeding; it travels beside the locator and brings up the version alert.
ToolLocatorCheck found(const QString &folder, std::optional<ToolVersionWarning> warning = std::nullopt)
{
    ToolLocatorCheck check;
    check.locator = ToolLocator(folder + QStringLiteral("/ffmpeg"), folder + QStringLiteral("/ffprobe"), std::nullopt,
                                ToolSource::systemPath);
    check.versionWarning = warning;
    return check;
}

// An old ffmpeg, with what this system's package manager offers in its place,
// as the version check finds them.
ToolVersionWarning oldFfmpeg()
{
    const std::optional<PackageManager> manager = PackageManagerDetector::detect();
    // The order is the installed version, the version needed, then the candidate on offer. The
    // candidate stays empty when no manager is detected, and may be empty with one, so tests must
    // handle both.
    return {QStringLiteral("4.3.6"), QStringLiteral("5.1"),
            manager ? PackageCandidate::ffmpegVersion(*manager) : std::nullopt};
}

// An empty locator together with named missing tools is what leads to the `missing` state; a check
// with neither leads to `failed`, as the failure page test shows. The setup view test counts on
// both tools and on exactly two searched directories.
ToolLocatorCheck notFound()
{
    ToolLocatorCheck check;
    check.missingTools = ToolLocator::toolNames();
    check.searchedDirectories = {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};
    return check;
}

// Counts windows on screen, not window objects: a hidden or closed one that still exists is
// skipped. Two triggers giving a count of 1 therefore means the second one put up no further
// window.
int countTopLevel(const QString &objectName)
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == objectName && w->isVisible())
            ++count;
    }
    return count;
}

// A main window over a bootstrap whose search answers `answer()`.
struct ShellFixture : ::testing::Test {
    // Serves as the configuration folder and, in several tests, as the folder `found()` claims the
    // tools are in. Members are destroyed in reverse order, so the bootstrap goes before `answer`,
    // `delegate` and `dialogs`, which its callbacks reach through `this`.
    QTemporaryDir home;
    FakeFileDialogService dialogs;
    AppDelegate delegate;
    // Looked up anew on each search, so a test can replace it between runs. Replace it before the
    // click or `run()` that starts the next search, not after.
    std::function<ToolLocatorCheck()> answer = notFound;
    std::unique_ptr<AppBootstrap> bootstrap;
    std::unique_ptr<KadrelMainWindow> window;
    int quits = 0;

    void start()
    {
        // The stored folder is static state that outlives a fixture. Clearing it here and again in
        // `TearDown()` keeps a folder chosen in one test out of the search of the next.
        ToolLocator::setStoredToolsDirectory(std::nullopt);
        // Quitting is counted instead of carried out, so the test process lives on and a test can
        // check that exactly one quit was asked for.
        delegate.setTerminator([this] { ++quits; });
        // The first callback is the search and ignores its argument; the second builds the
        // dependencies from the locator that was found. Both capture the fixture, which must
        // outlive the bootstrap.
        bootstrap = std::make_unique<AppBootstrap>([this](const auto &) { return answer(); },
                                                   [this](const ToolLocator &locator) {
                                                       AppDependencies::Options options;
                                                       options.configFolder = home.path();
                                                       options.fileDialogs = &dialogs;
                                                       options.makePlayerBackend = [] {
                                                           return std::make_unique<FakePlayerBackend>();
                                                       };
                                                       return std::make_shared<AppDependencies>(locator, &delegate,
                                                                                                std::move(options));
                                                   });
        window = std::make_unique<KadrelMainWindow>(*bootstrap, delegate, &dialogs);
        window->setAlwaysPublishForTesting(true);
        window->show();
    }
    // Waits until the state has the given kind and no run is in progress. The kind alone would not
    // do: when a recheck ends in the same state, such as `missing` after `missing`, the old state
    // could pass for the new result. Pending events are then handled so that the window has caught
    // up before the test looks at it.
    void settle(BootstrapState::Kind kind)
    {
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return bootstrap->state().kind == kind && !bootstrap->isRunning(); }));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window holds a reference to the bootstrap and uses the delegate and dialogs, so it
        // is destroyed first, while they all still exist.
        window.reset();
        ToolLocator::setStoredToolsDirectory(std::nullopt);
    }
    // The system's ffmpeg and ffprobe, found.
    static ToolLocatorCheck systemToolsFound()
    {
        ToolLocatorCheck check;
        check.locator = MediaToolTestSupport::systemTools();
        return check;
    }
    // Open Video, through the open panel, on a short clip without sound once
    // it has opened (a file that cannot be read would go back to the welcome
    // page as soon as its reading failed, whenever that is); the page, or none.
    ReadyRootView *openVideo()
    {
        const QString clip = media.filePath(QStringLiteral("holiday.mp4"));
        // Makes 2 seconds of 320 × 240 test picture at 25 frames a second, 50 frames in all. No
        // audio input is given, so the clip has no sound and later no waveform envelope.
        if (!TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=320x240:rate=25:duration=2"), QStringLiteral("-c:v"),
                                QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                clip}))
            return nullptr;
        // Queued before the action is triggered, since the fake dialog takes its answer from this
        // list when the panel is asked for.
        dialogs.openAnswers.append(clip);
        window->commands()->openVideoAction()->trigger();
        ReadyRootView *ready = window->readyView();
        VideoStore *opened = bootstrap->state().dependencies->videoStore();
        // Information alone is not enough: loading must have ended too, or a test could act on a
        // half-opened video. A missing page is tested first, so no time is spent waiting for it.
        // Failure is reported as null because the fatal assertions of GoogleTest need a function
        // returning void; callers assert on the pointer.
        if (!ready || !AsyncTest::waitUntil([&] { return opened->videoInfo().has_value() && !opened->isLoading(); }))
            return nullptr;
        return ready->showsWelcome() ? nullptr : ready;
    }
    // Separate from `home`, so the clip does not lie in the configuration folder.
    QTemporaryDir media;
};

} // namespace

// Follows one settings window from its placeholder to the real panel, then through a close and a
// reopening. The window object must stay the same while its content changes, and a page request
// must be used up by the opening that serves it.
TEST_F(ShellFixture, SettingsTwiceGivesOneWindowThatTurnsReal)
{
    start();
    settle(BootstrapState::Kind::missing);
    QAction *settings = window->commands()->settingsAction();
    ASSERT_TRUE(settings->isEnabled());
    settings->trigger();
    settings->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(countTopLevel(AuxiliaryWindow::settingsId), 1);
    QWidget *settingsWindow = window->auxiliaryWindows()->window(AuxiliaryWindow::settingsId);
    ASSERT_TRUE(settingsWindow);
    EXPECT_TRUE(AuxiliaryWindow::isRoot(settingsWindow));
    // Before ready: the placeholder, at least 560 by 480.
    auto *placeholder = settingsWindow->findChild<QWidget *>(QStringLiteral("requireReadyPlaceholder"));
    ASSERT_TRUE(placeholder);
    EXPECT_GE(settingsWindow->minimumWidth(), 560);
    EXPECT_GE(settingsWindow->minimumHeight(), 480);

    // Choosing the tools folder on the setup screen turns it into the real page without reopening.
    answer = [this] { return found(home.path()); };
    auto *setup = qobject_cast<SetupRequiredView *>(window->currentPage());
    ASSERT_TRUE(setup);
    // Both the new `answer` and the folder must be in place before the click, because the click
    // asks the panel and the folder chosen there starts the next search.
    dialogs.directoryAnswers.append(home.path());
    setup->chooseDirectoryButton()->click();
    settle(BootstrapState::Kind::ready);
    // The window may change its content a little after the bootstrap has settled, so the
    // placeholder's disappearance is waited for rather than checked once.
    ASSERT_TRUE(AsyncTest::waitUntil([&] {
        QCoreApplication::processEvents();
        return !settingsWindow->findChild<QWidget *>(QStringLiteral("requireReadyPlaceholder"));
    }));
    // The same pointer as before: the page was exchanged inside the window, so its place on screen
    // and the user's view of it are kept.
    EXPECT_EQ(window->auxiliaryWindows()->window(AuxiliaryWindow::settingsId), settingsWindow);
    EXPECT_EQ(ToolLocator::storedToolsDirectory(), home.path());

    // The settings panel takes requests through the one router of the
    // application: at once while open, and on the next opening after a close.
    auto *panel = settingsWindow->findChild<ConfigPanel *>();
    ASSERT_TRUE(panel);
    SettingsRouter *router = bootstrap->state().dependencies->settingsRouter();
    ASSERT_TRUE(router);
    router->setRequestedPage(SettingsPage::speedPresets);
    // The window is already open, so this call creates nothing; it hands the waiting request to
    // the panel in place. The request is empty afterwards, otherwise a later opening would jump to
    // the same page again.
    window->auxiliaryWindows()->open(AuxiliaryWindow::settingsId);
    EXPECT_EQ(panel->selection(), SettingsPage::speedPresets);
    EXPECT_FALSE(router->requestedPage().has_value());
    settingsWindow->close();
    // Closing does not have to remove the window from the registry at once. Opening before it is
    // gone could give back the old window, so this waits for the entry to be empty. From here on
    // `settingsWindow` and `panel` must not be used; `reopened` takes their place.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !window->auxiliaryWindows()->window(AuxiliaryWindow::settingsId); }));
    router->setRequestedPage(SettingsPage::about);
    QWidget *reopened = window->auxiliaryWindows()->open(AuxiliaryWindow::settingsId);
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(reopened->findChild<ConfigPanel *>());
    // Opened in the ready state, the window takes its minimum from the panel itself and not from
    // the placeholder's 560 by 480.
    EXPECT_EQ(reopened->minimumSize(), reopened->findChild<ConfigPanel *>()->minimumSize());
    EXPECT_EQ(reopened->findChild<ConfigPanel *>()->selection(), SettingsPage::about);
    EXPECT_FALSE(router->requestedPage().has_value());

    // What a segment's export menu uses to reach the user presets.
    ASSERT_TRUE(window->readyView());
    // The opener is a callable that sets the requested page and opens the window in one step. With
    // the window already open, it switches the existing panel.
    const auto openPresets = window->readyView()->settingsPageOpener(SettingsPage::myPresets);
    ASSERT_TRUE(openPresets);
    openPresets();
    EXPECT_EQ(reopened->findChild<ConfigPanel *>()->selection(), SettingsPage::myPresets);
    EXPECT_FALSE(router->requestedPage().has_value());
    reopened->close();
}

// A fresh setup screen takes Return at once, before any Tab has moved the
// focus into it, and again after its rows are rebuilt (a change of
// appearance) and after the check it started has put up a new screen.
TEST_F(ShellFixture, ReturnOnAFreshSetupScreenChecksAgain)
{
    // Counts searches, which shows that a key press really started one: the state is `missing`
    // before and after, so the screen alone could not tell. It stands at 1 after `start()` and
    // reaches 4 after the three presses.
    int checks = 0;
    answer = [&checks] {
        ++checks;
        return notFound();
    };
    start();
    settle(BootstrapState::Kind::missing);
    window->activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so without
    // this wait the focus check below could see null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *setup = qobject_cast<SetupRequiredView *>(window->currentPage());
    ASSERT_TRUE(setup);
    EXPECT_EQ(QApplication::focusWidget(), setup->recheckButton());
    const auto pressReturn = [&](Qt::Key key) {
        const int before = checks;
        // The key goes to the window and not to the button, so the press works only if the window
        // passes it on to the recheck button. With `checks` at 1 beforehand, the wait ends when it
        // reads 2 and the run is over.
        QTest::keyClick(window.get(), key);
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return checks == before + 1 && !bootstrap->isRunning(); }));
        settle(BootstrapState::Kind::missing);
    };
    pressReturn(Qt::Key_Return);
    QEvent paletteChange(QEvent::PaletteChange);
    // The page is asked for again instead of using `setup`, because the check just finished may
    // have replaced that screen. The event is sent directly and handled before the call returns,
    // so the next press meets the rebuilt rows.
    QCoreApplication::sendEvent(window->currentPage(), &paletteChange);
    pressReturn(Qt::Key_Enter);
    pressReturn(Qt::Key_Return);
}

// Takes the menus through three stages: no tools, ready without a video, and a video open.
// `refresh()` is called before the actions are read, so that their enabled state matches the
// current stage.
TEST_F(ShellFixture, MenuItemsFollowWhatTheMainWindowPublishes)
{
    start();
    settle(BootstrapState::Kind::missing);
    KadrelCommands *commands = window->commands();
    commands->refresh();
    EXPECT_TRUE(commands->settingsAction()->isEnabled());
    for (QAction *action : {commands->openVideoAction(), commands->undoAction(), commands->redoAction(),
                            commands->showWaveformAction(), commands->checkUpdatesAction(),
                            commands->rerecognizeAction(), commands->reloadAction(), commands->tutorialAction(),
                            commands->shortcutsAction()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();

    // Real tools this time, since a clip is opened further down. `run()` starts the search again
    // without going through the setup screen.
    answer = systemToolsFound;
    bootstrap->run();
    settle(BootstrapState::Kind::ready);
    commands->refresh();
    EXPECT_TRUE(commands->openVideoAction()->isEnabled());
    // Undo is enabled as soon as the application is ready, even before any video is open.
    EXPECT_TRUE(commands->undoAction()->isEnabled());
    EXPECT_TRUE(commands->shortcutsAction()->isEnabled());
    EXPECT_TRUE(commands->tutorialAction()->isEnabled());
    EXPECT_FALSE(commands->showWaveformAction()->isEnabled()); // no waveform yet
    // This build names no update feed: the item says so and cannot be chosen.
    EXPECT_FALSE(commands->checkUpdatesAction()->isEnabled());
    EXPECT_EQ(commands->checkUpdatesAction()->text(), L10n::text(L10nKeys::Update::errorNotConfigured));
    EXPECT_FALSE(commands->rerecognizeAction()->isEnabled());

    // Open Video goes through the open panel and shows the video page.
    ReadyRootView *ready = openVideo();
    ASSERT_TRUE(ready);
    EXPECT_EQ(window->currentPage(), ready);
    QWidget *page = ready->videoPage();
    ASSERT_TRUE(page && page->isVisible());
    // The player with its strips and controls, on the store the menus act on.
    ASSERT_TRUE(ready->timelineView());
    // Being visible is not enough: each part must also sit inside the video page, so that a stray
    // widget elsewhere in the window does not pass.
    for (QWidget *part : std::initializer_list<QWidget *>{ready->playerView(), ready->timelineView()->bar(),
                                                           ready->timelineView()->findChild<PlayerControlRow *>()}) {
        ASSERT_TRUE(part);
        EXPECT_TRUE(part->isVisible());
        EXPECT_TRUE(page->isAncestorOf(part));
    }
    // A fake player draws nothing: no surface.
    EXPECT_FALSE(ready->playerView()->surface());
    // The waveform strip shows only while the store shows it (no envelope here).
    EXPECT_FALSE(ready->waveformView()->isVisible());
    // The clip has no sound, so Show Waveform stays disabled with a video open just as it was
    // without one.
    commands->refresh();
    EXPECT_FALSE(commands->showWaveformAction()->isEnabled());
    // The page tells the store how much room the video area has.
    VideoStore *videoStore = bootstrap->state().dependencies->videoStore();
    // Greater than zero only once the page has been laid out and has reported its width to the
    // store.
    EXPECT_GT(videoStore->contentWidth(), 0);

    // Closing the video brings the welcome screen back.
    videoStore->closeVideo();
    EXPECT_TRUE(ready->showsWelcome());

    commands->shortcutsAction()->trigger();
    commands->shortcutsAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(countTopLevel(AuxiliaryWindow::helpId), 1);
    window->auxiliaryWindows()->window(AuxiliaryWindow::helpId)->close();
}

TEST_F(ShellFixture, FailurePageRetriesAndVersionAlertCopiesTheUpgradeCommand)
{
    // A check with neither a locator nor missing tools says nothing usable, and the bootstrap
    // treats it as a failure rather than as missing tools.
    answer = [] { return ToolLocatorCheck{}; };
    start();
    settle(BootstrapState::Kind::failed);
    auto *failureMessage = window->currentPage()->findChild<QLabel *>(QStringLiteral("failureMessage"));
    ASSERT_TRUE(failureMessage);
    EXPECT_EQ(failureMessage->text(), L10n::text(L10nKeys::App::bootstrapLocateFailure));

    const ToolVersionWarning warning = oldFfmpeg();
    // Set before Retry is pressed, so that the retry finds tools, though old ones. The state
    // becomes `ready` all the same: an old version raises an alert but does not keep the user out.
    answer = [this, warning] { return found(home.path(), warning); };
    auto *failure = qobject_cast<BootstrapFailureView *>(window->currentPage());
    ASSERT_TRUE(failure);
    failure->retryButton()->click();
    settle(BootstrapState::Kind::ready);
    ToolVersionAlert *alert = window->versionAlert();
    ASSERT_TRUE(alert);
    const QString message = alert->informativeText();
    EXPECT_LT(message.indexOf(QStringLiteral("4.3.6")), message.indexOf(QStringLiteral("5.1")));
    // The alert names this system's package manager (apt-get on Debian), whose
    // ffmpeg is new enough, else the download page.
    std::optional<PackageManager> manager = PackageManagerDetector::detect();
    const std::optional<QString> offered = warning.upgradeCandidate;
    // Works out the expected result by the rule the alert follows: no candidate, or one below 5.1,
    // means no command. A candidate equal to 5.1 is good enough. With 4.3.6 on offer the manager
    // is dropped and the download page is expected.
    if (!offered || VersionOrder::compare(*offered, QStringLiteral("5.1")) == std::strong_ordering::less)
        manager.reset();
    EXPECT_EQ(alert->upgradeCommand(), manager ? std::optional(manager->upgradeCommand) : std::nullopt);
    // Must exist before the click, so that a page opened by the button is recorded here.
    UrlOpenRecorder browser;
    // A known text, so that an upgrade command left on the clipboard by an earlier test cannot
    // pass for this one.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    alert->copyUpgradeButton()->click();
    if (manager)
        EXPECT_EQ(QGuiApplication::clipboard()->text(), manager->upgradeCommand);
    else
        EXPECT_EQ(browser.opened, QList<QUrl>{PackageManager::ffmpegDownloadPage()});
    // Pressing the button settles the matter: first the warning is cleared from the bootstrap,
    // then the window lets go of its alert. Both can come after the click has returned, hence the
    // waits.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !bootstrap->toolVersionWarning(); }));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !window->versionAlert(); }));
}

// The alert is a window of its own, so the main window's quit shortcut must be reachable while the
// alert has the keyboard.
TEST_F(ShellFixture, QuitWorksWhileTheVersionAlertIsUp)
{
    answer = [this] { return found(home.path(), ToolVersionWarning{QStringLiteral("4.3.6"), QStringLiteral("5.1"), std::nullopt}); };
    start();
    settle(BootstrapState::Kind::ready);
    ToolVersionAlert *alert = window->versionAlert();
    ASSERT_TRUE(alert);
    alert->activateWindow();
    // Qt matches shortcuts against the active window. Sending the key earlier could test the main
    // window's shortcut instead of the alert's.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return QApplication::activeWindow() == alert; }));
    QTest::keyClick(alert, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return quits == 1; }));
}

// Closed in the `missing` state, where no work is under way, so the quit needs no confirmation and
// arrives exactly once.
TEST_F(ShellFixture, ClosingTheMainWindowQuitsWhenNothingRuns)
{
    start();
    settle(BootstrapState::Kind::missing);
    window->close();
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return quits == 1; }));
}

// At the smallest size the window allows, with and without the waveform strip,
// every button of the shortcut row under the timeline is whole: inside the
// window and inside every widget that holds it (a parent clips its children).
TEST_F(ShellFixture, AtTheMinimumSizeTheShortcutRowIsWhole)
{
    answer = systemToolsFound;
    start();
    settle(BootstrapState::Kind::ready);
    // The first size fits the screen's free area, never below the minimum.
    const QRect free = window->screen()->availableGeometry();
    EXPECT_TRUE(window->width() <= std::max(free.width(), window->minimumWidth())
                && window->height() <= std::max(free.height(), window->minimumHeight()))
        << window->width() << "×" << window->height();
    EXPECT_GE(window->width(), window->minimumWidth());
    EXPECT_GE(window->height(), window->minimumHeight());

    ReadyRootView *ready = openVideo();
    ASSERT_TRUE(ready);
    VideoStore *videoStore = bootstrap->state().dependencies->videoStore();

    EXPECT_EQ(window->minimumWidth(), 640);
    EXPECT_GE(window->minimumHeight(), 520);
    window->resize(window->minimumSize());
    for (bool strip : {false, true}) {
        SCOPED_TRACE(strip ? "with the waveform strip" : "without the waveform strip");
        videoStore->setWaveVisible(strip);
        // Lets the layout settle after the strip is shown or hidden; positions read before this
        // could still be those of the previous round.
        QCoreApplication::processEvents();
        ASSERT_EQ(window->size(), window->minimumSize());
        // The page below the menu bar keeps its own minimum of 640 × 520.
        EXPECT_GE(ready->height(), 520);
        EXPECT_TRUE(window->rect().contains(QRect(ready->mapTo(window.get(), QPoint()), ready->size())));
        const QList<QWidget *> elements = ready->timelineView()->shortcutRow()->shownElements();
        // Guards the loop below, which would pass without checking anything if the row reported no
        // elements.
        ASSERT_GE(elements.size(), 12);
        for (QWidget *element : elements) {
            const QRect placed(element->mapTo(window.get(), QPoint()), element->size());
            // Climbs from the element's parent to the window and compares all rectangles in window
            // coordinates. A button at x 600 and 50 wide ends at 649, outside a window whose last
            // column is 639. Checking each holder also catches a button cut off by a narrow
            // container well inside the window.
            for (QWidget *holder = element->parentWidget(); holder; holder = holder->parentWidget()) {
                const QRect room(holder->mapTo(window.get(), QPoint()), holder->size());
                EXPECT_TRUE(room.contains(placed))
                    << element->metaObject()->className() << " at " << placed.x() << "," << placed.y() << " "
                    << placed.width() << "×" << placed.height() << " outside " << holder->metaObject()->className()
                    << " " << room.x() << "," << room.y() << " " << room.width() << "×" << room.height();
                // The window is the last holder to check, since positions can be mapped into it
                // only from widgets it contains.
                if (holder == window.get())
                    break;
            }
        }
    }
}

// An 800 × 600 screen is the smallest Kadrel is made for: every window fits it
// with room for its frame, the main window placed there shows every button of
// the editor (the settings gear, the panels' buttons) inside it, and each
// auxiliary window opens wholly on the screen it is given.
TEST_F(ShellFixture, OnAnSvgaScreenEveryWindowFitsAndOpensWhollyOnIt)
{
    answer = systemToolsFound;
    start();
    settle(BootstrapState::Kind::ready);
    const QRect svga(0, 0, 800, 600);
    // The largest client area that still leaves space for a window frame on this screen. `framed`
    // goes the other way and adds the same margins to a window's geometry, because `geometry()`
    // leaves the frame out.
    const QSize room = svga.marginsRemoved(WindowPlacement::frameAllowance).size();
    const auto framed = [](const QWidget *w) { return w->geometry().marginsAdded(WindowPlacement::frameAllowance); };

    ReadyRootView *ready = openVideo();
    ASSERT_TRUE(ready);
    // Asks for 1280 × 800, more than the screen has, so the placement must shrink the window. The
    // small screen is passed in as a rectangle, and the test runs on whatever display there is.
    window->setGeometry(WindowPlacement::initialGeometry(QSize(1280, 800), window->minimumSize(), svga));
    QCoreApplication::processEvents();

    EXPECT_TRUE(svga.contains(framed(window.get())))
        << window->x() << "," << window->y() << " " << window->width() << "×" << window->height();
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // `findChildren` also returns hidden buttons and those of child windows such as popups,
        // which have no place in this window's layout.
        if (!button->isVisibleTo(window.get()) || button->window() != window.get())
            continue;
        const QRect placed(button->mapTo(window.get(), QPoint()), button->size());
        EXPECT_TRUE(window->rect().contains(placed))
            << button->metaObject()->className() << " " << button->objectName().toStdString() << " "
            << button->text().toStdString() << " at " << placed.x() << "," << placed.y() << " " << placed.width()
            << "×" << placed.height();
    }
    AppButton *gear = ready->header()->settingsButton();
    ASSERT_TRUE(gear->isVisible());
    EXPECT_TRUE(window->rect().contains(QRect(gear->mapTo(window.get(), QPoint()), gear->size())));

    // Auxiliary windows open on the display the test runs on, so their position is checked against
    // that one, while their minimum sizes are checked against the small screen's `room`.
    const QRect screen = window->screen()->availableGeometry();
    for (const AuxiliaryWindows::Scene &scene : AuxiliaryWindows::scenes()) {
        SCOPED_TRACE(scene.id.toStdString());
        QWidget *opened = window->auxiliaryWindows()->open(scene.id);
        ASSERT_TRUE(opened);
        QCoreApplication::processEvents();
        EXPECT_LE(opened->minimumWidth(), room.width());
        EXPECT_LE(opened->minimumHeight(), room.height());
        EXPECT_TRUE(screen.contains(framed(opened)))
            << opened->x() << "," << opened->y() << " " << opened->width() << "×" << opened->height();
        opened->close();
    }
}

// Detection is pointed at a temporary directory and a made-up os-release file, so the result does
// not depend on the machine's own package manager. The fake directory then changes twice, from no
// manager to apt and from apt to brew, and the box must follow.
TEST(SetupRequiredViewTest, InstallBoxNamesThePackageManagerOrTheDownloadPage)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString aptGet = QDir(bin).filePath(QStringLiteral("apt-get"));
    {
        QFile file(aptGet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    // The file is there but cannot be run, so it must not count as an installed manager.
    QFile::setPermissions(aptGet, QFile::ReadOwner | QFile::WriteOwner); // not yet executable
    const QString osRelease = dir.filePath(QStringLiteral("os-release"));
    {
        QFile file(osRelease);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ID=debian\n");
    }
    PackageManagerDetector::Environment environment;
    environment.osReleasePaths = {osRelease};
    // Replaces the search path with the one fake directory, so the managers installed on this
    // machine are not found.
    environment.path = bin;

    int rechecks = 0;
    QStringList chosen;
    FakeFileDialogService dialogs;
    SetupRequiredView::Callbacks callbacks;
    callbacks.onRecheck = [&] { ++rechecks; };
    callbacks.onSelectDirectory = [&](const QString &folder) { chosen.append(folder); };
    SetupRequiredView view(notFound(), callbacks, &dialogs);
    // Detects the manager again with the given environment, so the checks below hold although the
    // view has not been shown yet.
    view.setPackageManagerEnvironmentForTesting(environment);

    // No manager: the hint and the ffmpeg download page, no command.
    EXPECT_FALSE(view.packageManager());
    EXPECT_FALSE(view.copyButton());
    EXPECT_FALSE(view.findChild<QLabel *>(QStringLiteral("installCommand")));
    auto *hint = view.findChild<QLabel *>(QStringLiteral("packageManagerMissing"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), L10n::text(L10nPlatformKeys::Setup::packageManagerMissing));
    EXPECT_FALSE(hint->text().contains(QStringLiteral("Homebrew")));
    ASSERT_TRUE(view.downloadPageButton());
    EXPECT_EQ(view.downloadPageButton()->text(), L10n::text(L10nPlatformKeys::Setup::openDownloadPage));
    {
        UrlOpenRecorder browser;
        view.downloadPageButton()->click();
        EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://ffmpeg.org/download.html"))});
    }
    QStringList tools;
    for (QLabel *label : view.findChildren<QLabel *>(QStringLiteral("missingTool")))
        tools.append(label->text());
    EXPECT_EQ(tools, (QStringList{QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")}));
    EXPECT_EQ(view.findChildren<QLabel *>(QStringLiteral("searchedDirectory")).size(), 2);

    // apt-get installed meanwhile: the next showing names its command.
    QFile::setPermissions(aptGet, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Showing the view repeats the detection, with no new check of the tools. The copy button
    // takes the place of the download button, so just one of the two exists at a time.
    view.show();
    ASSERT_TRUE(view.copyButton());
    EXPECT_FALSE(view.downloadPageButton());
    auto *command = view.findChild<QLabel *>(QStringLiteral("installCommand"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->text(), QStringLiteral("sudo apt install ffmpeg"));
    view.copyButton()->click();
    // Pressed a second time to show that the button still works after the first copy.
    view.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("sudo apt install ffmpeg"));

    // Homebrew is named only where the distribution's manager is missing.
    QFile::remove(aptGet);
    // Any file will do, as long as it has the right name and the execute bit; this one merely
    // holds a copy of the os-release text.
    QFile::copy(osRelease, QDir(bin).filePath(QStringLiteral("brew")));
    QFile::setPermissions(QDir(bin).filePath(QStringLiteral("brew")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The view is already on screen, so the environment is set again to bring about a new
    // detection.
    view.setPackageManagerEnvironmentForTesting(environment);
    command = view.findChild<QLabel *>(QStringLiteral("installCommand"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->text(), QStringLiteral("brew install ffmpeg"));

    // Cancelling the folder panel calls nothing; confirming hands the folder over.
    view.chooseDirectoryButton()->click();
    // No answer was queued, which the fake dialog treats as a cancelled panel.
    EXPECT_TRUE(chosen.isEmpty());
    dialogs.directoryAnswers.append(dir.path());
    view.chooseDirectoryButton()->click();
    EXPECT_EQ(chosen, QStringList{dir.path()});
    // The panel confirms with the setup's own words, not the toolkit's.
    ASSERT_EQ(dialogs.directoryRequests.size(), 2);
    for (const auto &request : dialogs.directoryRequests) {
        EXPECT_EQ(request.message, L10n::text(L10nKeys::Setup::panelMessage));
        EXPECT_EQ(request.prompt, L10n::text(L10nKeys::Setup::panelPrompt));
    }
    view.recheckButton()->click();
    EXPECT_EQ(rechecks, 1);
}

// The upgrade command only where the manager would bring an ffmpeg new
// enough; elsewhere (an older distribution, a manager that cannot say, none)
// the download page.
TEST(ToolVersionAlertTest, OffersTheUpgradeCommandOnlyWhereItBringsANewEnoughFfmpeg)
{
    // The candidate is left empty here because each case passes its own to the alert as a separate
    // argument.
    const ToolVersionWarning warning{QStringLiteral("4.3.6"), QStringLiteral("5.1"), std::nullopt};
    const PackageManager apt = PackageManager::of(PackageManager::Kind::apt);
    struct Case {
        std::optional<PackageManager> manager;
        std::optional<QString> offered;
        // The command expected on the clipboard; empty means the button opens the download page
        // instead.
        std::optional<QString> copied;
    };
    // 5.1.6-0+deb12u1 is at least the 5.1 needed, so apt's command is offered; 4.3.6-0+deb11u1 is
    // below it, so the page is. The packaging suffix does not disturb the comparison. A manager
    // without a candidate counts as one that cannot help.
    const Case cases[] = {
        {apt, QStringLiteral("5.1.6-0+deb12u1"), QStringLiteral("sudo apt install --only-upgrade ffmpeg")},
        {apt, QStringLiteral("4.3.6-0+deb11u1"), std::nullopt},
        {apt, std::nullopt, std::nullopt},
        {PackageManager::of(PackageManager::Kind::pacman), QStringLiteral("7.0.2-3"),
         QStringLiteral("sudo pacman -Syu ffmpeg")},
        {PackageManager::of(PackageManager::Kind::brew), QStringLiteral("7.1"), QStringLiteral("brew upgrade ffmpeg")},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        ToolVersionAlert alert(warning, c.manager, c.offered);
        SCOPED_TRACE(c.offered.value_or(QStringLiteral("-")).toStdString());
        EXPECT_EQ(alert.upgradeCommand(), c.copied);
        EXPECT_EQ(alert.copyUpgradeButton()->text(),
                  c.copied ? L10n::text(L10nKeys::Setup::copyUpgradeCommand)
                           : L10n::text(L10nPlatformKeys::Setup::openDownloadPage));
        // Shown first, so that the visibility check at the end proves that the click closed the
        // alert.
        alert.show();
        UrlOpenRecorder browser;
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        alert.copyUpgradeButton()->click();
        // Together with the next check, this shows that a click does one thing or the other: where
        // the page opens, the clipboard keeps its text, and where a command is copied, no page
        // opens.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied.value_or(QStringLiteral("something else")));
        EXPECT_EQ(browser.opened,
                  c.copied ? QList<QUrl>{} : QList<QUrl>{QUrl(QStringLiteral("https://ffmpeg.org/download.html"))});
        EXPECT_FALSE(alert.isVisible());
    }
}
