#include "DesignSystem/AppSurface.h"

#include "DesignSystem/Palette.h"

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
// Without a meta-object of its own the watcher is found by name: a typed
// findChild would match any child QObject.
constexpr auto watcherName = "SurfaceWatcher";

class SurfaceWatcher : public QObject
{
public:
    explicit SurfaceWatcher(QWidget *widget) : QObject(widget)
    {
        setObjectName(QLatin1String(watcherName));
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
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
    if (!widget->findChild<QObject *>(QLatin1String(watcherName), Qt::FindDirectChildrenOnly))
        new SurfaceWatcher(widget);
}

} // namespace AppSurface
