/*
 * Holds two process-wide lists, one of tracked layers and one of observers. A single event filter
 * turns the layers' show and hide events into calls to the observers, and a layer's destruction
 * leads there through a zero timer. isShownIn() reads the live visibility of the layers, so no
 * shown state has to be kept in step.
 */
#include "Desktop/ModalSurface.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>> &layers()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

// The weak context bounds the callback's life: once it is destroyed, the callback is no longer
// called and the next notify() drops the entry.
struct Observer {
    QPointer<QObject> context;
    std::function<void()> onChange;
};

QList<Observer> &observers()
{
    static QList<Observer> list;
    return list;
}

void notify()
{
    auto &list = observers();
    list.removeIf([](const Observer &o) { return o.context.isNull(); });
    // A call may add observers or show another layer: work on a copy.
    const QList<Observer> current = list;
    for (const Observer &observer : current) {
        // Checked again because an earlier callback in this round may have destroyed the context.
        if (observer.context)
            observer.onChange();
    }
}

// Sees the registered layers come and go.
class LayerWatch : public QObject
{
public:
    static LayerWatch *instance()
    {
        static QPointer<LayerWatch> watch;
        if (!watch)
            watch = new LayerWatch();
        return watch;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            notify();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace ModalSurface {

void track(QWidget *layer)
{
    if (!layer)
        return;
    auto &list = layers();
    list.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
    // Leaving here also keeps the destroyed signal from being connected twice for one layer.
    if (list.contains(layer))
        return;
    list.append(layer);
    LayerWatch *watch = LayerWatch::instance();
    layer->installEventFilter(watch);
    // Destroyed while shown, it stops counting only once it is gone.
    QObject::connect(layer, &QObject::destroyed, watch, [watch] { QTimer::singleShot(0, watch, notify); });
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

void observe(QObject *context, std::function<void()> onChange)
{
    if (!context || !onChange)
        return;
    // Entries are not merged: observing twice with one context gives two calls per change.
    observers().append(Observer{context, std::move(onChange)});
}

} // namespace ModalSurface
