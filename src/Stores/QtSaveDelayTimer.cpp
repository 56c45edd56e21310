/*
 * Keeps the pending call beside a QTimer and hands it over at most once per start().
 */
#include "Stores/QtSaveDelayTimer.h"

QtSaveDelayTimer::QtSaveDelayTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Moved out first: the call may start the timer again.
        std::function<void()> fire = std::move(m_fire);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly, before
        // the call can store a new one.
        m_fire = nullptr;
        if (fire)
            fire();
    });
}

void QtSaveDelayTimer::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    m_fire = std::move(fire);
    m_timer.start(delay);
}

void QtSaveDelayTimer::stop()
{
    m_timer.stop();
    m_fire = nullptr;
}

bool QtSaveDelayTimer::isActive() const
{
    return m_timer.isActive();
}
