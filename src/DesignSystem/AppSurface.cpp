/*
 * Gives a widget an opaque panel fill and strips the fills and frames of the scroll areas inside
 * it. The entry point does both at once, then leaves an event filter on the widget that repeats
 * them when the palette changes or children appear. The helpers set fixed values, so repeating
 * them gives the same result.
 */
#include "DesignSystem/AppSurface.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/WatcherInstall.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace {

void clearScrollBackgrounds(QWidget *root)
{
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>()) {
        area->setFrameShape(QFrame::NoFrame);
        // The viewport is a separate child widget with its own fill flag, so both it and the area
        // must stop filling.
        area->viewport()->setAutoFillBackground(false);
        area->setAutoFillBackground(false);
        if (auto *view = qobject_cast<QAbstractItemView *>(area)) {
            QPalette p = view->palette();
            p.setColor(QPalette::Base, Qt::transparent);
            view->setPalette(p);
        }
    }
}

void applyPanel(QWidget *widget)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Palette::surfacePanel());
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// Keeps the panel colour in step with the appearance and clears the
// background of scroll areas added later.
class SurfaceWatcher : public QObject
{
public:
    // The widget is also the parent, so the watcher is deleted with it.
    explicit SurfaceWatcher(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast holds because the filter is installed only on the QWidget given to the
        // constructor.
        auto *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::ApplicationPaletteChange) {
            applyPanel(w);
            clearScrollBackgrounds(w);
        } else if (event->type() == QEvent::ChildPolished || event->type() == QEvent::Show) {
            clearScrollBackgrounds(w);
        }
        return false;
    }
};

} // namespace

namespace AppSurface {

void appSurfaceBackground(QWidget *widget)
{
    if (!widget)
        return;
    applyPanel(widget);
    clearScrollBackgrounds(widget);
    WatcherInstall::once(widget, "SurfaceWatcher", [widget] { return new SurfaceWatcher(widget); });
}

} // namespace AppSurface
