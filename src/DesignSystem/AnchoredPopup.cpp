#include "DesignSystem/AnchoredPopup.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace AnchoredPopup {

QScreen *screenOf(const QWidget *anchor)
{
    if (!anchor)
        return QGuiApplication::primaryScreen();
    if (QScreen *screen = QGuiApplication::screenAt(anchor->mapToGlobal(anchor->rect().center())))
        return screen;
    if (QScreen *screen = anchor->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

namespace {

void place(QWidget *popup, const QWidget *anchor, Options options)
{
    const QScreen *screen = screenOf(anchor);
    PopupPlacement::Request request;
    request.anchor = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    request.size = popup->size();
    request.available = screen ? screen->availableGeometry() : QRect();
    request.gap = options.gap;
    request.alignment = options.alignment;
    // The pop-up's own area, not a window frame, is what must stay on screen:
    // pop-ups get no frame from the window manager.
    popup->setGeometry(PopupPlacement::place(request));
}

} // namespace

void show(QWidget *popup, const QWidget *anchor, Options options)
{
    if (!popup)
        return;
    // Measured with its style and fonts applied, as it will be shown.
    popup->ensurePolished();
    if (QLayout *layout = popup->layout())
        layout->activate();
    popup->adjustSize();
    if (!anchor) {
        popup->show();
        return;
    }
    place(popup, anchor, options);
    const QSize measured = popup->size();
    popup->show();
    // Showing may still settle its size (a style sheet, a late layout pass).
    if (popup->size() != measured)
        place(popup, anchor, options);
}

} // namespace AnchoredPopup
