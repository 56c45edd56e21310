#pragma once

#include "Foundation/MonotonicClock.h"

#include <QObject>
#include <QTimer>

// The clock of a strip's edge auto-pan while a drag rests near one of its
// ends: a precise repeating timer that reports the measured time since the
// previous pass, so a late pass pans by the time that really went by.
class EdgePanTicker : public QObject
{
    Q_OBJECT

public:
    explicit EdgePanTicker(int intervalMs, QObject *parent = nullptr);

    // Starts ticking unless already running; the first pass measures from now.
    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    int intervalMs() const { return m_timer.interval(); }

Q_SIGNALS:
    // Seconds since the previous pass (or since `start`).
    void ticked(double deltaTime);

private:
    void onTimeout();

    QTimer m_timer;
    MonotonicClock::Instant m_last{};
};
