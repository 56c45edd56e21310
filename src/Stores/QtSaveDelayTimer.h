#pragma once

#include "Stores/SaveDelayTimer.h"

#include <QTimer>

// The real delay: a precise single-shot QTimer (monotonic clock).
class QtSaveDelayTimer final : public SaveDelayTimer
{
public:
    QtSaveDelayTimer();

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};
