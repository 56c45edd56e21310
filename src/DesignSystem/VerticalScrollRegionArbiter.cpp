/*
 * Keeps one process-wide list of weak widget pointers and answers hit tests against it.
 * Registering, testing and counting first drop the entries whose widget is gone. Visibility,
 * opacity and geometry are read at each test, so a view may move or hide without registering
 * again.
 */
#include "DesignSystem/VerticalScrollRegionArbiter.h"

#include <QGraphicsOpacityEffect>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>> &entries()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

void prune()
{
    entries().removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
}

bool isTransparent(QWidget *view)
{
    // An opacity effect decides alone, even when it is disabled; window opacity counts only
    // without one.
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect()))
        return effect->isEnabled() && effect->opacity() <= 0;
    return view->isWindow() && view->windowOpacity() <= 0;
}

} // namespace

namespace VerticalScrollRegionArbiter {

void registerView(QWidget *view)
{
    prune();
    if (!view)
        return;
    for (const auto &p : entries())
        if (p == view)
            return;
    entries().append(QPointer<QWidget>(view));
}

void unregisterView(QWidget *view)
{
    entries().removeIf([view](const QPointer<QWidget> &p) { return p.isNull() || p == view; });
}

bool contains(QWidget *window, const QPoint &locationInWindow)
{
    prune();
    for (const auto &p : entries()) {
        QWidget *view = p.data();
        if (!view || view->window() != window || view->isHidden() || isTransparent(view))
            continue;
        // A view at (10, 20) of size 100 by 50 contains x 10 to 109 and y 20 to 69.
        const QRect inWindow(view->mapTo(window, QPoint(0, 0)), view->size());
        if (inWindow.contains(locationInWindow))
            return true;
    }
    return false;
}

int registeredCount()
{
    prune();
    return int(entries().size());
}

} // namespace VerticalScrollRegionArbiter
