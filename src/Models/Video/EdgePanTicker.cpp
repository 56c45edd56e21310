/*
 * Emits the measured time between timer passes, each pass starting the next span.
 */
#include "Models/Video/EdgePanTicker.h"

#include <chrono>

EdgePanTicker::EdgePanTicker(int intervalMs, QObject *parent) : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &EdgePanTicker::onTimeout);
}

void EdgePanTicker::start()
{
    // A repeated start must not reset `m_last`, or the span under way would be lost.
    if (m_timer.isActive())
        return;
    m_last = MonotonicClock::now();
    m_timer.start();
}

void EdgePanTicker::stop()
{
    m_timer.stop();
}

void EdgePanTicker::onTimeout()
{
    const auto now = MonotonicClock::now();
    const double dt = std::chrono::duration<double>(now - m_last).count();
    m_last = now;
    Q_EMIT ticked(dt);
}
