/*
 * Races a task against a cancellation token. run() starts drive(), which stores the task's value
 * or exception in a shared Race, and registers a callback that marks the Race cancelled; either
 * one wakes the waiting coroutine. The Race has shared owners, so an abandoned task can still
 * write to it after run() has thrown. Its fields have no lock, so task and cancellation must reach
 * it on the application's thread, where the waiter resumes.
 */
#pragma once

#include "Foundation/CancellationError.h"
#include "Foundation/CancellationToken.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

// Awaits a task that cannot itself be stopped (a request already sent, a
// timer) but gives up on it as soon as `token` is cancelled, throwing
// CancellationError. The task then runs to its end unobserved; `keepAlive`
// holds whatever it needs (the client that runs it) until then.
namespace CancellableAwait {

namespace detail {

template <typename T>
struct Race {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    bool cancelled = false;
    std::coroutine_handle<> waiter;

    void wake()
    {
        if (!waiter)
            return;
        // Taking the handle out makes a second wake() do nothing, since a coroutine must not be
        // resumed twice. The resume is queued, so the waiter does not run inside cancel() or
        // drive().
        const auto handle = std::exchange(waiter, {});
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

// std::optional<void> cannot exist, so a bool stands in for the value.
template <>
struct Race<void> {
    bool value = false;
    std::exception_ptr error;
    bool done = false;
    bool cancelled = false;
    std::coroutine_handle<> waiter;

    void wake()
    {
        if (!waiter)
            return;
        const auto handle = std::exchange(waiter, {});
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Race<T>> race, std::shared_ptr<void> keepAlive)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            race->value = true;
        } else {
            race->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        race->error = std::current_exception();
    }
    race->done = true;
    race->wake();
    keepAlive.reset();
}

template <typename T>
struct RaceAwaiter {
    Race<T> *race;
    bool await_ready() const noexcept { return race->done || race->cancelled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace detail

template <typename T>
QCoro::Task<T> run(QCoro::Task<T> task, CancellationToken token, std::shared_ptr<void> keepAlive = {})
{
    token.throwIfCancelled();
    auto race = std::make_shared<detail::Race<T>>();
    // Destroying a QCoro::Task does not stop its coroutine, so the driver runs on if run() leaves
    // early.
    auto driver = detail::drive<T>(std::move(task), race, std::move(keepAlive));
    // An already cancelled token calls this at once; no waiter is set yet, so wake() does nothing
    // and the loop below sees the flag.
    CancellationRegistration registration(token, [race] {
        race->cancelled = true;
        race->wake();
    });
    while (!race->done && !race->cancelled)
        co_await detail::RaceAwaiter<T>{race.get()};
    // `done` is tested, not `cancelled`: a result that arrived along with a cancellation is still
    // delivered.
    if (!race->done)
        throw CancellationError();
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}

} // namespace CancellableAwait
