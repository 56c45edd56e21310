/*
 * Keeps one process-wide list of modal layers, so that a window can be asked whether it shows one.
 * The list doesn't own the widgets: QPointer turns null when a layer is deleted.
 */
#include "Platform/Widgets/ModalSurface.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>> &layers()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

} // namespace

namespace ModalSurface {

void track(QWidget *layer)
{
    if (!layer)
        return;
    auto &list = layers();
    // Dead entries are dropped here, so the list doesn't grow with each layer ever shown.
    list.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
    if (!list.contains(layer))
        list.append(layer);
}

bool isShownIn(const QWidget *window)
{
    if (!window)
        return false;
    for (const QPointer<QWidget> &layer : std::as_const(layers())) {
        if (layer && layer->isVisible() && layer->window() == window)
            return true;
    }
    return false;
}

} // namespace ModalSurface
