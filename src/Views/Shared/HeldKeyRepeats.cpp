/*
 * An application-wide event filter remembers the latest key release, and isFreshPress() compares a
 * press with it. Events are only read on the way and go on to their targets.
 */
#include "Views/Shared/HeldKeyRepeats.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

namespace {

// Notes the key and time of every key release the application delivers.
class ReleaseWatch : public QObject
{
public:
    using QObject::QObject;

    int key = 0;
    quint64 time = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto *release = static_cast<const QKeyEvent *>(event);
            key = release->key();
            time = release->timestamp();
        }
        return QObject::eventFilter(watched, event);
    }
};

ReleaseWatch *releases()
{
    static QPointer<ReleaseWatch> watch;
    // The watcher is a child of the application object, so the QPointer clears when that goes.
    // Without an application this returns null, and the next call tries again.
    if (!watch && QCoreApplication::instance()) {
        watch = new ReleaseWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }
    return watch;
}

} // namespace

namespace HeldKeyRepeats {

void watch() { releases(); }

bool isFreshPress(const QKeyEvent &press)
{
    if (press.isAutoRepeat())
        return false;
    const ReleaseWatch *last = releases();
    // A release and a press of one key both stamped 5000 make a repeat; a press at 5080 is fresh.
    return !(last && press.timestamp() != 0 && last->key == press.key() && last->time == press.timestamp());
}

} // namespace HeldKeyRepeats
