#pragma once

#include <chrono>
#include <functional>

// A clock for waits of hours that must survive the computer sleeping: its
// time keeps running while the system is suspended, so a deadline that passed
// during sleep fires on wake, neither skipped nor doubled. Interface thread;
// tests drive their own.
class ScheduleClock
{
public:
    using Instant = std::chrono::nanoseconds;

    virtual ~ScheduleClock() = default;

    virtual Instant now() const = 0;
    // Calls `callback` once, on the interface thread, when `deadline` has been
    // reached; the returned function cancels the wait (safe to call late).
    virtual std::function<void()> wakeAt(Instant deadline, std::function<void()> callback) = 0;
};
