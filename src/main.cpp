#include "App/AppBootstrap.h"
#include "App/AppDelegate.h"
#include "App/AppDependencies.h"
#include "App/AppQuitCoordinator.h"
#include "App/InstanceStart.h"
#include "App/SingleInstanceChannel.h"
#include "DesignSystem/AppearanceApplier.h"
#include "Foundation/AppLog.h"
#include "Foundation/LocalJobRegistry.h"
#include "Foundation/OutputsInProgress.h"
#include "Localization/L10n.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LocalizationStore.h"
#include "Platform/MallocPolicy.h"
#include "Platform/ProfileLock.h"
#include "Platform/TerminationSignals.h"
#include "Desktop/AppActivator.h"
#include "Desktop/ApplicationIcon.h"
#include "Desktop/FocusDismissMonitor.h"
#include "Desktop/KeyboardManager.h"
#include "Player/MpvLibrary.h"
#include "Player/MpvPlayerBackend.h"
#include "Desktop/QtFileDialogService.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Views/App/KadrelMainWindow.h"
#include "Views/App/KeptEditsOffer.h"
#include "Views/App/ScreenshotHook.h"
#include "Views/Video/PlayerView.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QMessageBox>
#include <QThreadPool>

#include <clocale>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    MallocPolicy::apply();
    const bool openGLLeftOut = PlayerView::leaveOutUnusedOpenGL();
    QApplication app(argc, argv);
    if (openGLLeftOut)
        PlayerView::restoreOpenGLIntegration();
    QApplication::setApplicationName(QStringLiteral("Kadrel"));
    QApplication::setOrganizationName(QStringLiteral("Kadrel"));
    // The desktop matches windows to resources/linux/kadrel.desktop by this name.
    QApplication::setDesktopFileName(QStringLiteral("kadrel"));
    ApplicationIcon::install();
    // Logging out or a service manager stopping the app quits it without a
    // question (a SIGKILL follows soon): edits are saved, those a full disk
    // refuses are kept for the next start, and no ffmpeg child is left running.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [](int signalNumber) {
        qCInfo(AppLog::general) << "quitting on signal" << signalNumber;
        AppQuitCoordinator::shared().quitOnSignal();
    });
    // libmpv needs "C" numbers; Qt sets LC_NUMERIC from the environment.
    std::setlocale(LC_NUMERIC, "C");

    // Files handed over on the command line; a later start gives them to the running one.
    const QStringList files =
        SingleInstanceChannel::filesFromArguments(QApplication::arguments().mid(1), QDir::currentPath());
    SingleInstanceChannel channel;
    // Held until the process ends: no second Kadrel runs on these settings meanwhile.
    ProfileLock profileLock(InstanceStart::lockFilePath());
    const InstanceStart::Decision start = InstanceStart::decide(channel, profileLock, files);
    if (start.outcome == InstanceStart::Outcome::handedOver) {
        qCInfo(AppLog::general) << "handed" << files.size() << "file(s) to the running instance";
        return 0;
    }
    if (start.outcome == InstanceStart::Outcome::otherNotAnswering) {
        const QString pid = QString::number(start.otherProcess);
        const QString message = start.otherStopped ? L10n::text(L10nPlatformKeys::Instance::stopped, {pid})
                                                   : L10n::text(L10nPlatformKeys::Instance::notAnswering, {pid});
        std::fprintf(stderr, "%s\n", qPrintable(message));
        QMessageBox::warning(nullptr, L10n::text(L10nPlatformKeys::Instance::notAnsweringTitle), message);
        return 1;
    }
    channel.listen();
    // What a run stopped without its clean-up (a crash, a kill) left under a
    // temporary name beside its outputs goes now, on a worker: a folder on a
    // slow disk must not hold up the start.
    QThreadPool::globalInstance()->start([] { OutputsInProgress::removeLeftovers(); });
    // The video surface's OpenGL question loads the driver: begun now (not in a
    // start that only hands its files over), it is answered by the time the player is built.
    PlayerView::prepareRenderingChoice();
    // libmpv takes the dynamic loader longer than all of Qt. It is mapped on a
    // thread of its own while the texts and the appearance are loaded (which
    // start no thread and open no library: both would wait for the loader),
    // and the player is made after them.
    MpvLibrary::loadInBackground();

    // Every text comes from the localization store: it is loaded before the first one.
    LocalizationStore &localization = LocalizationStore::shared();
    QObject::connect(&localization, &LocalizationStore::revisionChanged, &app, [] {
        QEvent change(QEvent::LanguageChange);
        for (QWidget *window : QApplication::topLevelWidgets())
            QApplication::sendEvent(window, &change);
    });

    // The stored appearance from the first screen on: the configuration's
    // store is made only once the tools are found, and the setup screen shown
    // before that is drawn in the same appearance as the rest of the app.
    AppearanceApplier::apply(ConfigStore::storedAppearance(ConfigStore::defaultFolder()));
    FocusDismissMonitor::shared().start();
    // Edits an earlier run was stopped with (a logout on a full disk) are
    // offered back before any store reads the files they belong to.
    KeptEditsOffer::offerAll();

    // The player starts on the first file now: mpv opens and reads it while
    // the start-up check runs and the stores are made, and the player store
    // takes it over when it loads it. (One video handed over, as from a file
    // manager; anything else goes through the usual checks first.)
    auto earlyPlayer = std::make_unique<MpvPlayerBackend>();
    if (files.size() == 1 && AppDelegate::isSupportedVideo(files.first()) && QFileInfo(files.first()).isFile())
        earlyPlayer->openAhead(files.first());
    // Where the picture is drawn in software anyway, its surface is made now
    // too, and mpv decodes the first picture before the player's view exists.
    QPointer<QWidget> preparedSurface = PlayerView::prepareSurface(earlyPlayer.get());

    QtFileDialogService dialogs;
    AppDelegate delegate;
    AppQuitCoordinator::Hooks hooks;
    hooks.replyTerminate = [] { QCoreApplication::quit(); };
    hooks.requestTerminate = [&delegate] { delegate.requestTerminate(); };
    hooks.bringToFront = [] { AppActivator::bringAppToFrontIfNeeded(); };
    AppQuitCoordinator::shared().setHooks(std::move(hooks));

    AppBootstrap bootstrap(AppBootstrap::systemCheck(), [&delegate, &dialogs, &earlyPlayer](const ToolLocator &locator) {
        AppDependencies::Options options;
        options.applyAppearance = [](AppearanceMode mode) { AppearanceApplier::apply(mode); };
        options.fileDialogs = &dialogs;
        options.copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
        options.makePlayerBackend = [&earlyPlayer]() -> std::unique_ptr<PlayerBackend> {
            if (earlyPlayer)
                return std::move(earlyPlayer);
            return std::make_unique<MpvPlayerBackend>();
        };
        options.openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
        options.observeAppActivation = [](QObject *context, std::function<void()> onActive) {
            QObject::connect(qApp, &QGuiApplication::applicationStateChanged, context,
                             [onActive = std::move(onActive)](Qt::ApplicationState state) {
                                 if (state == Qt::ApplicationActive)
                                     onActive();
                             });
        };
        options.makeKeyboardManager = [](VideoStore *video, CutPointStore *cuts, ConfigStore *config,
                                         ToastStore *toasts) -> std::unique_ptr<KeyboardControl> {
            return std::make_unique<KeyboardManager>(video, cuts, config, toasts);
        };
        return std::make_shared<AppDependencies>(locator, &delegate, std::move(options));
    });

    // Kept until the start-up check is ready, then opened.
    delegate.openFiles(files);

    KadrelMainWindow window(bootstrap, delegate, &dialogs);
    window.show();

    QObject::connect(&channel, &SingleInstanceChannel::filesReceived, &window, [&delegate, &window](const QStringList &paths) {
        delegate.openFiles(paths);
        if (window.isMinimized())
            window.showNormal();
        window.raise();
        window.activateWindow();
    });

    // Pending edits are written before the process ends: the settings' delayed
    // save is started, then both settings files wait for their background writes.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&bootstrap] {
        if (const auto &dependencies = bootstrap.state().dependencies) {
            dependencies->configStore()->flushPendingSave();
            dependencies->presetStore()->flush();
        }
    });

    ScreenshotHook::installIfRequested(window, bootstrap);
    const int status = app.exec();
    // From here the app only winds down: a start made meanwhile runs by itself
    // rather than hand its files to this instance.
    channel.close();

    // Local work still running (waveform, thumbnails, proxy, export, probes) is
    // stopped and briefly waited for, and its partial files are removed: quitting
    // leaves no ffmpeg behind and no half-written file that looks finished.
    window.hide();
    if (preparedSurface && !preparedSurface->parent())
        delete preparedSurface.data();
    LocalJobRegistry::shared().shutDown(LocalJobRegistry::quitWaitLimit);
    return status;
}
