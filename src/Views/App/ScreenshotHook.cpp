/*
 * Photographs the screen after a page change and then pushes the application on to its next state,
 * so a run needs nobody at the keyboard. A page change starts a wait of 1.5 seconds; the callback
 * then saves a picture and answers the alert, picks the tools folder or quits, depending on what
 * it finds. A choice that leads to another page starts the cycle again through pageChanged.
 */
#include "Views/App/ScreenshotHook.h"

#include "App/AppBootstrap.h"
#include "Views/App/KadrelMainWindow.h"
#include "Views/App/ToolVersionAlert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace ScreenshotHook {

namespace {

QString stateName(const BootstrapState &state)
{
    switch (state.kind) {
    case BootstrapState::Kind::checking: return QStringLiteral("checking");
    case BootstrapState::Kind::missing: return QStringLiteral("setup");
    case BootstrapState::Kind::failed: return QStringLiteral("failed");
    case BootstrapState::Kind::ready: return QStringLiteral("ready");
    }
    return QStringLiteral("unknown");
}

} // namespace

void installIfRequested(KadrelMainWindow &window, AppBootstrap &bootstrap)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        return;
    QDir().mkpath(directory);
    const QString chooseDirectory = qEnvironmentVariable("KADREL_SCREENSHOT_CHOOSE_DIR");
    // The lambda is copied into the timers' callbacks, so the number is shared between the copies.
    // It gives names such as "1-checking.png" and then "2-setup.png", which sort in the order of
    // the run below ten.
    auto counter = std::make_shared<int>(0);
    auto grab = [directory, counter](const QString &name) {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QString path = QDir(directory).filePath(QStringLiteral("%1-%2.png").arg(++*counter).arg(name));
        if (screen)
            screen->grabWindow(0).save(path);
    };

    QPointer<KadrelMainWindow> main(&window);
    // Only the latest page is photographed once it has settled.
    auto generation = std::make_shared<int>(0);
    // A newer page makes older timers void. With changes at 0 ms and 600 ms the first timer fires
    // at 1500 ms holding 1 while the generation is 2, and returns; the second fires at 2100 ms and
    // takes the picture.
    auto onPage = [main, &bootstrap, grab, chooseDirectory, generation] {
        const int mine = ++*generation;
        QTimer::singleShot(1500, main, [main, &bootstrap, grab, chooseDirectory, generation, mine] {
            if (!main || mine != *generation)
                return;
            const BootstrapState &state = bootstrap.state();
            // Looked for before the state, because the alert has its own picture and its own way
            // to the end of the run.
            if (ToolVersionAlert *alert = main->versionAlert()) {
                grab(QStringLiteral("version-alert"));
                alert->okButton()->click();
                QTimer::singleShot(800, main, [grab] {
                    grab(QStringLiteral("ready"));
                    QCoreApplication::quit();
                });
                return;
            }
            grab(stateName(state));
            if (state.kind == BootstrapState::Kind::ready)
                QTimer::singleShot(200, qApp, [] { QCoreApplication::quit(); });
            else if (state.kind == BootstrapState::Kind::missing && !chooseDirectory.isEmpty())
                bootstrap.selectToolsDirectory(chooseDirectory);
        });
    };
    QObject::connect(&window, &KadrelMainWindow::pageChanged, &window, onPage);
    // The page already on show sends no signal, so the first wait is started by hand.
    onPage();
}

} // namespace ScreenshotHook
