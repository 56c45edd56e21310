/*
 * Reads a recognition run's stream to its end within one blocking test call. drain runs drainTask
 * through AsyncTest::run; the task collects the events one by one and stores a thrown exception as
 * a field, so a test can look at both what arrived and how it ended. The accessors of Drained
 * filter the stored events anew on each call.
 */
#pragma once

// What a recognition run's event stream said once read to its end: the
// events, and the error it ended with, if any.
#include "Services/Subtitle/SubtitleEventStream.h"

#include "support/AsyncTest.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace SubtitleEventTesting {

struct Drained {
    std::vector<SubtitleEvent> events;
    std::exception_ptr error;

    // The pointers refer to the events held here, so keep the Drained in a variable and leave its
    // events unchanged while using them.
    std::vector<const SubtitleLogEntry *> logs() const
    {
        std::vector<const SubtitleLogEntry *> out;
        for (const auto &event : events)
            if (const auto *log = event.log())
                out.push_back(log);
        return out;
    }
    std::vector<std::pair<int, SubtitleLogStatus>> steps() const
    {
        std::vector<std::pair<int, SubtitleLogStatus>> out;
        for (const SubtitleLogEntry *log : logs())
            out.emplace_back(log->step, log->status);
        return out;
    }
    std::vector<QString> messages() const
    {
        std::vector<QString> out;
        for (const SubtitleLogEntry *log : logs())
            out.push_back(log->message);
        return out;
    }
    QString lastMessage() const { return logs().empty() ? QString() : logs().back()->message; }
    std::vector<SubtitleCloudState> states() const
    {
        std::vector<SubtitleCloudState> out;
        for (const auto &event : events)
            if (const auto *state = event.cloudState())
                out.push_back(*state);
        return out;
    }
    // The error the stream ended with, when it is an `E`.
    template <typename E>
    std::optional<E> endedWith() const
    {
        // Throwing the stored exception again is how its type is tested; a null pointer must not
        // be rethrown. An error of another type also gives none, so none does not mean that the
        // stream ended well.
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

inline QCoro::Task<Drained> drainTask(SubtitleEventStream stream)
{
    // The stream parameter is held by value, so it lives in the coroutine across its suspensions.
    Drained drained;
    try {
        while (true) {
            auto next = stream.next();
            std::optional<SubtitleEvent> event = co_await next;
            if (!event)
                break;
            drained.events.push_back(std::move(*event));
        }
    } catch (...) {
        // Events read before the error stay in the result.
        drained.error = std::current_exception();
    }
    co_return drained;
}

inline Drained drain(SubtitleEventStream stream) { return AsyncTest::run(drainTask(std::move(stream))); }

} // namespace SubtitleEventTesting
