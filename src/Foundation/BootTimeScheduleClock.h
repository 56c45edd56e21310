#pragma once

#include "Foundation/ScheduleClock.h"

// The system's boot-time clock (CLOCK_BOOTTIME), which counts time spent
// suspended; each wait is a timerfd on that clock with an absolute deadline,
// watched by the event loop.
class BootTimeScheduleClock : public ScheduleClock
{
public:
    Instant now() const override;
    std::function<void()> wakeAt(Instant deadline, std::function<void()> callback) override;
};
