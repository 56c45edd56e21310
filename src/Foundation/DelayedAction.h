#pragma once

#include <QObject>

#include <chrono>
#include <functional>

// One action run later on the event loop, as the stores schedule their
// timed work (hiding a toast, offering the next guide). Tests hand the
// stores another scheduler of the same shape, for example a virtual clock.
namespace DelayedAction {

// Runs `action` once, `delay` from now, on the thread of `context` and not at
// all once `context` is gone. Returns a function that cancels the pending
// action (a cancellation may come too late; callers cope with that).
using Scheduler = std::function<std::function<void()>(std::chrono::milliseconds delay, QObject *context,
                                                      std::function<void()> action)>;

// The real scheduler: a precise single-shot timer, measured on the monotonic
// clock without the coarse timer's slack.
std::function<void()> schedule(std::chrono::milliseconds delay, QObject *context, std::function<void()> action);

} // namespace DelayedAction
