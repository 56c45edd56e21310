#pragma once

#include "Models/Subtitle/SubtitleEvent.h"

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The sending end of a recognition's events. Buffers without bound, so a
// run never waits for its reader and no event is lost however late the reader
// starts. Ending it (finish) or its reader going away fires the termination
// handler once; that is how a reader stops a run by just dropping its stream.
class SubtitleEventChannel : public std::enable_shared_from_this<SubtitleEventChannel>
{
public:
    void yield(SubtitleEvent event);
    // Ends the stream, with an error for a failed or cancelled run. Later
    // yields and finishes are ignored.
    void finish(std::exception_ptr error = nullptr);
    bool isFinished() const { return m_finished; }

    void setOnTermination(std::function<void()> handler);

private:
    friend class SubtitleEventStream;
    void terminate();
    void wakeReader();

    std::deque<SubtitleEvent> m_queue;
    bool m_finished = false;
    bool m_abandoned = false;
    bool m_terminated = false;
    std::exception_ptr m_error;
    std::coroutine_handle<> m_reader;
    std::function<void()> m_onTermination;
};

// The reading end: events in order, then the end (none) or the run's error.
// Move-only; destroying it before the end abandons the stream, and a reader
// still waiting in next() then ends with CancellationError.
class SubtitleEventStream
{
public:
    explicit SubtitleEventStream(std::shared_ptr<SubtitleEventChannel> channel) : m_channel(std::move(channel)) {}
    SubtitleEventStream(SubtitleEventStream &&) noexcept = default;
    SubtitleEventStream &operator=(SubtitleEventStream &&other) noexcept;
    SubtitleEventStream(const SubtitleEventStream &) = delete;
    SubtitleEventStream &operator=(const SubtitleEventStream &) = delete;
    ~SubtitleEventStream();

    // The next event; none once the stream ended normally. Rethrows the error
    // the stream ended with (after every event sent before it).
    QCoro::Task<std::optional<SubtitleEvent>> next();

private:
    void abandon();
    std::shared_ptr<SubtitleEventChannel> m_channel;
};
