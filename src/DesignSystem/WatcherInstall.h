#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

namespace WatcherInstall {

// Gives `widget` one watcher made by `make` (a callable returning a QObject
// child of `widget`), named `name`; a widget that has one already keeps it.
// Watchers without a meta-object of their own are found by name: a typed
// findChild would match any child QObject.
template <typename Make>
void once(QWidget *widget, const char *name, Make make)
{
    if (!widget || widget->findChild<QObject *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
        return;
    QObject *watcher = make();
    watcher->setObjectName(QLatin1String(name));
}

} // namespace WatcherInstall
