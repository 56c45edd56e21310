/*
 * Runs one action from a single-shot timer, which a returned function can cancel.
 */
#include "Foundation/DelayedAction.h"

#include <QPointer>
#include <QTimer>

namespace DelayedAction {

std::function<void()> schedule(std::chrono::milliseconds delay, QObject *context, std::function<void()> action)
{
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, context, [timer, action = std::move(action)] {
        // Asked for before the action, which may destroy the context and its child timer.
        timer->deleteLater();
        action();
    });
    timer->start(delay);
    // Null once the timer is gone, making late cancels harmless.
    QPointer<QTimer> guard(timer);
    return [guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
}

} // namespace DelayedAction
