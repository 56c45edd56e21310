/*
 * Runs callbacks at absolute deadlines on the boot-time clock. wakeAt() arms a timerfd watched by
 * a notifier, or a plain QTimer if none can be created, and the calling thread's event loop
 * delivers either one. The waiting object deletes itself after it fires or is cancelled; the
 * returned function holds only a guarded pointer to it, so cancelling late does nothing.
 */
#include "Foundation/BootTimeScheduleClock.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <memory>

namespace {

// One armed timerfd and its notifier; closes the descriptor when deleted.
class BootTimeWait : public QSocketNotifier
{
public:
    BootTimeWait(int fd, std::function<void()> callback)
        : QSocketNotifier(fd, QSocketNotifier::Read)
        , m_fd(fd)
        , m_callback(std::move(callback))
    {
        QObject::connect(this, &QSocketNotifier::activated, this, [this] {
            setEnabled(false);
            std::uint64_t expirations = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
            // Moved to a local first, so a callback that cancels its own wait does not destroy the
            // function that is running.
            const auto callback = std::move(m_callback);
            deleteLater();
            if (callback)
                callback();
        });
    }
    ~BootTimeWait() override { ::close(m_fd); }

    void cancel()
    {
        // Deletion waits for the event loop, so the notifier is silenced now and the callback
        // dropped with whatever it holds.
        setEnabled(false);
        m_callback = nullptr;
        deleteLater();
    }

private:
    int m_fd;
    std::function<void()> m_callback;
};

} // namespace

ScheduleClock::Instant BootTimeScheduleClock::now() const
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

std::function<void()> BootTimeScheduleClock::wakeAt(Instant deadline, std::function<void()> callback)
{
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) {
        // No timerfd (a restricted sandbox): an ordinary timer, which may run
        // late by the time spent asleep.
        auto *timer = new QTimer();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::VeryCoarseTimer);
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, callback = std::move(callback)] {
            timer->deleteLater();
            callback();
        });
        // A deadline already past leaves a negative remainder; raised to 0, it fires on the next
        // turn of the event loop.
        timer->start(std::max(remaining, std::chrono::milliseconds(0)));
        QPointer<QTimer> guard(timer);
        return [guard] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        };
    }
    itimerspec spec{};
    // Splits the deadline into whole seconds and the nanoseconds left over: 90.5 s becomes 90 and
    // 500000000.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(deadline);
    spec.it_value.tv_sec = whole.count();
    spec.it_value.tv_nsec = (deadline - whole).count();
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
        spec.it_value.tv_nsec = 1; // zero would disarm the timer
    ::timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr);
    QPointer<BootTimeWait> wait(new BootTimeWait(fd, std::move(callback)));
    return [wait] {
        if (wait)
            wait->cancel();
    };
}
