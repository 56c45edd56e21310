/*
 * Tells auxiliary windows from others by object name, and works out where to centre one. A window
 * must carry one of the names in ids() to be recognised as a root.
 */
#include "Platform/Widgets/AuxiliaryWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace AuxiliaryWindow {

const QSet<QString> &ids()
{
    static const QSet<QString> set{settingsId, helpId, tutorialId, volcengineGuideId};
    return set;
}

bool isRoot(const QWidget *window)
{
    return window && !window->objectName().isEmpty() && ids().contains(window->objectName());
}

bool isAuxiliary(const QWidget *window)
{
    if (!window)
        return false;
    if (isRoot(window))
        return true;
    // Dialogs opened from an auxiliary window count too: the recursion climbs from owner to owner
    // until a root or a window without a parent.
    if (window->isWindow() && window->parentWidget())
        return isAuxiliary(window->parentWidget()->window());
    return false;
}

QPoint centeredOrigin(const QWidget *window, const QWidget *mainWindow)
{
    QScreen *screen = nullptr;
    if (mainWindow && mainWindow->isVisible())
        screen = mainWindow->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    const QSize size = window ? window->frameGeometry().size() : QSize();
    // An 800-wide window on an area at x 0, 1920 wide, gets 960 - 400 = 560.
    const double x = visible.x() + 0.5 * visible.width() - 0.5 * size.width();
    const double y = visible.y() + 0.5 * visible.height() - 0.5 * size.height();
    return QPoint(qRound(x), qRound(y));
}

} // namespace AuxiliaryWindow
