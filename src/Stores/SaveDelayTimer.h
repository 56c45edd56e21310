#pragma once

#include <chrono>
#include <functional>

// A restartable one-shot delay on the interface thread. The store's delayed
// save runs through it so that tests can drive it in virtual time.
class SaveDelayTimer
{
public:
    virtual ~SaveDelayTimer() = default;

    // Replaces any pending call: `fire` runs once, `delay` from now.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    // Drops the pending call, if any.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};
