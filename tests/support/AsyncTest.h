#pragma once

#include <QCoroTask>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

// Helpers for driving coroutines and event-loop work from synchronous tests.
namespace AsyncTest {

// Runs a task to completion on a nested event loop and returns its value
// (rethrowing its exception).
template <typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

inline void run(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

// Processes events until `condition` holds or `timeoutMs` passes; returns the condition.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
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
