#pragma once

#include <QCoroTask>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <exception>
#include <functional>
#include <optional>

// Helpers for driving coroutines and event-loop work from synchronous tests.
namespace AsyncTest {

namespace detail {

struct Completion {
    bool done = false;
    QEventLoop loop;
    void finish()
    {
        done = true;
        loop.quit();
    }
    void wait()
    {
        if (!done)
            loop.exec();
    }
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error, Completion &completion)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    completion.finish();
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr &error, Completion &completion)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    completion.finish();
}

} // namespace detail

// Runs a task to completion on the current thread's event loop and returns its
// value; an exception thrown by the task is rethrown here (QCoro::waitFor of
// this QCoro version would hang instead).
template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    detail::Completion completion;
    auto runner = detail::capture(std::move(task), value, error, completion);
    completion.wait();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void run(QCoro::Task<void> task)
{
    std::exception_ptr error;
    detail::Completion completion;
    auto runner = detail::captureVoid(std::move(task), error, completion);
    completion.wait();
    if (error)
        std::rethrow_exception(error);
}

// Processes events until `condition` holds or `timeoutMs` passes; returns the condition.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace AsyncTest
