/*
 * Raises one application window, asks for activation and sets off an alert, unless the application
 * is already active.
 */
#include "Platform/Widgets/AppActivator.h"

#include "Infrastructure/AppLog.h"

#include <QApplication>
#include <QWidget>

namespace AppActivator {

void bringAppToFrontIfNeeded()
{
    if (QApplication::applicationState() == Qt::ApplicationActive)
        return;
    QWidget *window = QApplication::activeWindow();
    // In the background there may be no active window, so the first visible top-level window
    // without a parent is used, and hidden ones stay hidden.
    if (!window) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->isWindow() && !top->parentWidget()) {
                window = top;
                break;
            }
        }
    }
    if (window) {
        window->raise();
        window->activateWindow();
        // Keeps asking for attention until the user comes to the window.
        QApplication::alert(window, 0);
    }
    qCInfo(AppLog::general).noquote() << QStringLiteral("应用在后台，已激活到前台并请求 Dock 用户注意");
}

} // namespace AppActivator
