/*
 * Shows one page at a time in a stack, chosen by the bootstrap's state: checking, tools missing,
 * failed or ready. The constructor sets up the auxiliary windows and the menu commands, then
 * showState puts up the first page; from there each state change builds a new page and retires the
 * old one. Once ready, the page stays, and the dialogs, panels and sheets are attached to it or to
 * this window. The menu commands ask focusedValues for what they can act on, so whatever changes
 * that answer has to call their refresh. Closing the window passes the quit coordinator before the
 * delegate is asked to terminate.
 */
#include "Views/App/KadrelMainWindow.h"

#include "App/AppBootstrap.h"
#include "App/AppDelegate.h"
#include "App/AppDependencies.h"
#include "App/AppQuitCoordinator.h"
#include "Commands/KadrelCommands.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Models/WindowPlacement.h"
#include "Stores/BatchActivity.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Update/UpdateStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/App/AuxiliaryWindows.h"
#include "Views/App/BootstrapCheckingView.h"
#include "Views/App/BootstrapFailureView.h"
#include "Views/App/ExportWorkflowInstaller.h"
#include "Views/App/ReadyRootView.h"
#include "Views/App/RecognitionDialogsInstaller.h"
#include "Views/App/SegmentListInstaller.h"
#include "Views/App/SubtitlePanelInstaller.h"
#include "Views/App/ToolVersionAlert.h"
#include "Views/Batch/BatchSheetPresenter.h"
#include "Views/Config/VolcengineGuideView.h"
#include "Views/Help/HelpView.h"
#include "Views/Segment/QuickCutPanel.h"
#include "Views/Settings/ConfigPanel.h"
#include "Views/Setup/SetupRequiredView.h"
#include "Views/Subtitle/RecognitionStartFlow.h"
#include "Views/Tutorial/TutorialView.h"
#include "Views/Update/UpdateSheetPresenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

// The bootstrap and the delegate are held by reference and must outlive the window. The page
// stack, the auxiliary windows and the commands have to exist before showState runs, since it uses
// them.
KadrelMainWindow::KadrelMainWindow(AppBootstrap &bootstrap, AppDelegate &delegate, FileDialogService *dialogs,
                                   QWidget *parent)
    : QMainWindow(parent)
    , m_bootstrap(bootstrap)
    , m_delegate(delegate)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("main-window"));
    setWindowTitle(QStringLiteral("Kadrel"));
    m_pages = new QStackedWidget(this);
    setCentralWidget(m_pages);

    m_auxiliary = new AuxiliaryWindows(&m_bootstrap, this, this);
    const auto openWindow = [this](const QString &id) { m_auxiliary->open(id); };
    // The factories may be called with null dependencies, so this one returns an empty widget and
    // the help page below gets a null config store.
    m_auxiliary->setContentFactory(AuxiliaryWindow::settingsId, [this, openWindow](AppDependencies *dependencies) -> QWidget * {
        if (!dependencies)
            return new QWidget();
        SettingsEnvironment environment = SettingsEnvironment::from(*dependencies, m_dialogs);
        environment.openWindow = openWindow;
        return new ConfigPanel(environment);
    });
    m_auxiliary->setContentFactory(AuxiliaryWindow::helpId, [openWindow](AppDependencies *dependencies) -> QWidget * {
        return new HelpView(dependencies ? dependencies->configStore() : nullptr, openWindow);
    });
    m_auxiliary->setContentFactory(AuxiliaryWindow::tutorialId,
                                   [openWindow](AppDependencies *) -> QWidget * { return new TutorialView(openWindow); });
    m_auxiliary->setContentFactory(AuxiliaryWindow::volcengineGuideId,
                                   [](AppDependencies *) -> QWidget * { return new VolcengineGuideView(); });
    KadrelCommands::Context context;
    context.openWindow = [this](const QString &id) { m_auxiliary->open(id); };
    // Passed as a function so that the commands get fresh values at every call, not a snapshot
    // from the time the menu was built.
    context.focusedValues = [this] { return focusedValues(); };
    context.quit = [this] { quit(); };
    m_commands = new KadrelCommands(menuBar(), std::move(context), this);

    // Connected before the first showState, so a state change during the check is not lost. The
    // direct call is still needed, because the state held at construction sends no signal here.
    connect(&m_bootstrap, &AppBootstrap::stateChanged, this, &KadrelMainWindow::showState);
    connect(&m_bootstrap, &AppBootstrap::toolVersionWarningChanged, this, &KadrelMainWindow::showVersionAlertIfDue);
    showState();

    // 1280 × 800 where the screen has room for it, else the screen's free
    // area (never below the minimum, which the first page has set by now).
    const QScreen *place = screen();
    setGeometry(WindowPlacement::initialGeometry(QSize(1280, 800), minimumSize(),
                                                 place ? place->availableGeometry() : QRect()));
}

KadrelMainWindow::~KadrelMainWindow() = default;

// Collects what the menu may act on now. The result stays empty until the ready page exists, and
// also while another window is active, unless m_alwaysPublish is set; empty values tell the
// commands that there is nothing to work with.
FocusedValues KadrelMainWindow::focusedValues() const
{
    FocusedValues values;
    if (!m_ready || (!m_alwaysPublish && !isActiveWindow()))
        return values;
    AppDependencies *dependencies = m_bootstrap.state().dependencies.get();
    if (!dependencies)
        return values;
    values.videoStore = dependencies->videoStore();
    values.cutPointStore = dependencies->cutPointStore();
    if (SubtitleStore *subtitles = dependencies->subtitleStore()) {
        SubtitleMenuActions actions;
        const BatchActivity *batch = dependencies->batchActivity();
        const bool videoOpen = !dependencies->videoStore()->videoPath().isEmpty();
        // Starting again needs an open video and no other recognition, neither a single one nor a
        // batch. With a video open and a batch running this is false; a null batch store counts as
        // not running.
        actions.canRerecognize = videoOpen && !subtitles->isRecognizing() && !(batch && batch->isRunning());
        // The action may be kept by the menu longer than the window lives, so it holds a guarded
        // pointer and does nothing once the window is gone. The const cast is needed because this
        // method is const while the request changes the window.
        const QPointer<KadrelMainWindow> window(const_cast<KadrelMainWindow *>(this));
        actions.rerecognize = [window] {
            if (window)
                window->requestSubtitleRerecognition();
        };
        // Reloading reads the subtitle file, so that file must exist, and it is barred during a
        // recognition. A running batch does not block it.
        actions.canReload = videoOpen && subtitles->subtitleFileExists() && !subtitles->isRecognizing();
        const QPointer<SubtitleStore> store(subtitles);
        actions.reload = [store] {
            if (!store)
                return;
            // The coroutine starts with the call and goes on after the task object is dropped, so
            // nothing waits here for the loading to end.
            QCoro::Task<void> loading = store->loadSubtitles();
            Q_UNUSED(loading);
        };
        values.subtitleMenuActions = actions;
    }
    values.updateStore = dependencies->updateStore();
    auto *auxiliary = m_auxiliary;
    values.openHelp = [auxiliary] { auxiliary->open(AuxiliaryWindow::helpId); };
    values.openTutorial = [auxiliary] { auxiliary->open(AuxiliaryWindow::tutorialId); };
    return values;
}

// Does nothing before the dependencies exist or while an earlier confirmation is still held, so
// choosing the command twice does not stack two questions.
void KadrelMainWindow::requestSubtitleRerecognition()
{
    AppDependencies *dependencies = m_bootstrap.state().dependencies.get();
    if (!dependencies || m_replaceConfirmation)
        return;
    auto *auxiliary = m_auxiliary;
    m_replaceConfirmation = RecognitionStartFlow::request(
        this, *dependencies, [auxiliary] { auxiliary->open(AuxiliaryWindow::settingsId); });
}

ReadyRootView *KadrelMainWindow::readyView() const
{
    return m_ready;
}

ToolVersionAlert *KadrelMainWindow::versionAlert() const
{
    return m_alert;
}

QWidget *KadrelMainWindow::currentPage() const
{
    return m_page;
}

// The timer is bound to this window, so a check still waiting is dropped if the window is
// destroyed first.
void KadrelMainWindow::runCheck()
{
    // Started from a callback of the page it may replace: run on the next turn.
    QTimer::singleShot(0, this, [this] { m_bootstrap.run(); });
}

void KadrelMainWindow::quit()
{
    m_delegate.requestTerminate();
}

// Builds the page for the current state, swaps it in, and then updates what depends on it: minimum
// size, menu and version alert. A second ready state returns early, so the installers and
// connections below are made once.
void KadrelMainWindow::showState()
{
    const BootstrapState &state = m_bootstrap.state();
    if (state.kind == BootstrapState::Kind::ready && m_ready)
        return; // final; the page stays
    QWidget *page = nullptr;
    switch (state.kind) {
    case BootstrapState::Kind::checking:
        page = new BootstrapCheckingView();
        // The check starts once the progress page is on screen.
        QTimer::singleShot(0, this, [this] { m_bootstrap.run(); });
        break;
    case BootstrapState::Kind::missing: {
        SetupRequiredView::Callbacks callbacks;
        callbacks.onRecheck = [this] { runCheck(); };
        // The directory is copied into the timer's handler, because the reference does not outlast
        // this call. The delay has the same reason as in runCheck: selecting may replace the page
        // that is calling.
        callbacks.onSelectDirectory = [this](const QString &directory) {
            QTimer::singleShot(0, this, [this, directory] { m_bootstrap.selectToolsDirectory(directory); });
        };
        callbacks.onQuit = [this] { quit(); };
        page = new SetupRequiredView(state.check, std::move(callbacks), m_dialogs);
        break;
    }
    case BootstrapState::Kind::failed:
        page = new BootstrapFailureView(state.message, [this] { runCheck(); }, [this] { quit(); });
        break;
    case BootstrapState::Kind::ready:
        // A ready state without dependencies gets an empty page and leaves m_ready null, so the
        // menu values stay empty and no version alert opens.
        if (state.dependencies) {
            m_ready = new ReadyRootView(*state.dependencies, nullptr,
                                        [this](const QString &id) { m_auxiliary->open(id); });
            SegmentListInstaller::install(m_ready, *state.dependencies,
                                          [this](const QString &id) { m_auxiliary->open(id); });
            SubtitlePanelInstaller::install(m_ready, *state.dependencies,
                                            [this] { m_auxiliary->open(AuxiliaryWindow::settingsId); });
            // Whether the subtitle file exists decides if reloading is offered, and a running
            // recognition blocks both subtitle actions, so each of these two signals makes the
            // menu read its values again.
            connect(state.dependencies->subtitleStore(), &SubtitleStore::subtitleFileExistsChanged, m_commands,
                    &KadrelCommands::refresh);
            connect(state.dependencies->subtitleStore(), &SubtitleStore::recognizingChanged, m_commands,
                    &KadrelCommands::refresh);
            // A recognition that ended while its log was hidden brings the window forward.
            connect(state.dependencies->subtitleStore(), &SubtitleStore::raiseApplicationRequested, this, [this] {
                // Restoring is limited to a minimized window, because showNormal would also shrink
                // a maximized one.
                if (isMinimized())
                    showNormal();
                raise();
                activateWindow();
            });
            // The export options, preflight and progress views appear when the export store asks.
            ExportWorkflowInstaller::install(m_ready, *state.dependencies, m_dialogs);
            // The quit question and the recognition sheets appear when their stores ask.
            RecognitionDialogsInstaller::install(m_ready, *state.dependencies, m_dialogs);
            page = m_ready;
            // The quick-cut panel over the player; the stage shows it while the store asks for it.
            QuickCutEnvironment quickCut;
            quickCut.cutPointStore = state.dependencies->cutPointStore();
            quickCut.videoStore = state.dependencies->videoStore();
            quickCut.presetStore = state.dependencies->presetStore();
            quickCut.configStore = state.dependencies->configStore();
            quickCut.settingsRouter = state.dependencies->settingsRouter();
            quickCut.toastStore = state.dependencies->toastStore();
            quickCut.openWindow = [this](const QString &id) { m_auxiliary->open(id); };
            m_ready->setQuickCutPanel(new QuickCutPanel(quickCut));
            // A newer release is offered in the update sheet over this window.
            new UpdateSheetPresenter(state.dependencies->updateStore(), this);
            // The batch window, while the batch store presents it.
            BatchProcessSheet::Stores batchStores;
            batchStores.batch = state.dependencies->batchStore();
            batchStores.video = state.dependencies->videoStore();
            batchStores.config = state.dependencies->configStore();
            batchStores.cloudAccount = state.dependencies->cloudAccountStore();
            // This is the same coordinator that closeEvent asks, so the batch window and the close
            // button share one quit state.
            batchStores.quit = &AppQuitCoordinator::shared();
            batchStores.toast = state.dependencies->toastStore();
            new BatchSheetPresenter(batchStores, this);
            connect(state.dependencies->updateStore(), &UpdateStatus::changed, m_commands, &KadrelCommands::refresh);
            // The waveform menu item follows whether there is an envelope and whether it is shown.
            connect(state.dependencies->videoStore(), &VideoStore::isWaveVisibleChanged, m_commands,
                    &KadrelCommands::refresh);
            connect(state.dependencies->videoStore(), &VideoStore::waveformSamplesChanged, m_commands,
                    &KadrelCommands::refresh);
        } else {
            page = new QWidget();
        }
        break;
    }
    // The stack must contain a page before it can be made current; adding it also hands over its
    // ownership.
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // The old page is removed only after its successor is showing. It is deleted later, not at
    // once, because one of its own callbacks may still be on the call stack.
    if (m_page)
        m_page->deleteLater();
    m_page = page;
    // A page's minimum is for its own area; the menu bar sits above it inside
    // the window here (a macOS window has no menu bar of its own).
    const int menu = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    // With a page minimum of 960 by 600 and a menu bar 24 high, the window's minimum becomes 960
    // by 624. A native menu bar takes no room in the window and adds 0.
    setMinimumSize(page->minimumSize() + QSize(0, menu));
    m_commands->refresh();
    // A warning that came in before the ready page was turned away for lack of it, so it is looked
    // at again here.
    showVersionAlertIfDue();
    Q_EMIT pageChanged();
}

// Runs both when the warning changes and after every page change, since either can come first. It
// opens an alert only when there is a warning, the ready page is up and no alert is held already.
void KadrelMainWindow::showVersionAlertIfDue()
{
    const auto &warning = m_bootstrap.toolVersionWarning();
    if (!warning || !m_ready || m_alert)
        return;
    m_alert = ToolVersionAlert::openOver(*warning, this);
    // The alert blocks the menu bar; quitting must still work from it.
    m_alert->addAction(m_commands->quitAction());
    // Any way the alert closes dismisses the warning for good.
    connect(m_alert, &QMessageBox::finished, this, [this] { m_bootstrap.dismissToolVersionWarning(); });
}

// A true answer from the coordinator means that it has taken over, so the event is ignored and the
// window stays open for the question.
void KadrelMainWindow::closeEvent(QCloseEvent *event)
{
    if (AppQuitCoordinator::shared().interceptWindowClose()) {
        // The user is being asked; the choice ends the application.
        event->ignore();
        return;
    }
    // Termination waits for the next turn so that this close event can finish first. The timer is
    // bound to the delegate and captures only the delegate, so it still fires if the window is
    // gone by then.
    event->accept();
    // Closing the main window ends the application.
    QTimer::singleShot(0, &m_delegate, [delegate = &m_delegate] { delegate->requestTerminate(); });
}

// Focus matters to the menu because focusedValues depends on whether this window is active;
// without the refresh its items would keep the state from before the switch.
void KadrelMainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        m_commands->refresh();
    QMainWindow::changeEvent(event);
}
