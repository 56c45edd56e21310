/*
 * Raises a window and asks for the user's attention while the application is not active; with no
 * window to raise, only the log line is written.
 */
#include "Desktop/AppActivator.h"

#include "Foundation/AppLog.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

namespace AppActivator {

QWidget *windowToRaise()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *firstShown = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // A window that has a parent, such as a dialog, is passed over.
        if (!top->isVisible() || !top->isWindow() || top->parentWidget())
            continue;
        if (qobject_cast<QMainWindow *>(top))
            return top;
        // Only remembered, because a main window later in the list still wins.
        if (!firstShown)
            firstShown = top;
    }
    return firstShown;
}

void bringAppToFrontIfNeeded()
{
    if (QApplication::applicationState() == Qt::ApplicationActive)
        return;
    QWidget *window = windowToRaise();
    if (window) {
        window->raise();
        window->activateWindow();
        // Keeps asking for attention until the user comes to the window.
        QApplication::alert(window, 0);
    }
    qCInfo(AppLog::general).noquote() << QStringLiteral("应用在后台，已激活到前台并请求 Dock 用户注意");
}

} // namespace AppActivator
