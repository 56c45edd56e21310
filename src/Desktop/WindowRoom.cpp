/*
 * Finds the free area of the screen a window opens on and sizes the window to it. fit() takes only
 * the size from the computed placement and leaves the position alone.
 */
#include "Desktop/WindowRoom.h"

#include "Models/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowRoom {

QRect available(const QWidget *widget)
{
    const QScreen *screen = nullptr;
    if (widget) {
        const QWidget *window = widget->window();
        // A window not shown yet opens where the window it belongs to is.
        if (!window->isVisible() && window->parentWidget())
            window = window->parentWidget()->window();
        screen = window->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void fit(QWidget *window, QSize preferred)
{
    // Old limits go first, because resize() would be held to them.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A widget without a layout has an invalid hint, which counts as no minimum.
    const QSize needs = window->minimumSizeHint().isValid() ? window->minimumSizeHint() : QSize(0, 0);
    window->resize(WindowPlacement::initialGeometry(preferred, needs.boundedTo(preferred), available(window)).size());
}

} // namespace WindowRoom
