/*
 * Connects a running recognition to its reader through one shared channel: yield() and finish()
 * fill it, next() drains it, and a reader that finds it empty parks its coroutine handle there
 * until wakeReader() queues its resumption. No lock guards the queue or the flags, so both ends
 * belong on the thread of the application's event loop.
 */
#include "Services/Subtitle/SubtitleEventStream.h"

#include "Foundation/CancellationError.h"

#include <QCoreApplication>
#include <QMetaObject>

void SubtitleEventChannel::yield(SubtitleEvent event)
{
    if (m_finished)
        return;
    m_queue.push_back(std::move(event));
    wakeReader();
}

void SubtitleEventChannel::finish(std::exception_ptr error)
{
    if (m_finished)
        return;
    m_finished = true;
    m_error = std::move(error);
    wakeReader();
    terminate();
}

void SubtitleEventChannel::setOnTermination(std::function<void()> handler)
{
    // A handler set after the end runs at once. The member is emptied before the call, so the
    // handler cannot be run from it again.
    m_onTermination = std::move(handler);
    if (m_terminated && m_onTermination)
        std::exchange(m_onTermination, {})();
}

void SubtitleEventChannel::terminate()
{
    if (m_terminated)
        return;
    // Set before the handler runs: if the handler calls finish(), the nested terminate() returns
    // here.
    m_terminated = true;
    if (m_onTermination)
        std::exchange(m_onTermination, {})();
}

// The reader resumes from the event loop, never inside the run's own call:
// the run goes on to its next step first, as with any other awaited result.
void SubtitleEventChannel::wakeReader()
{
    if (!m_reader)
        return;
    // Taking the handle out means that several yields before the event loop turns queue one
    // resumption, not one each.
    const std::coroutine_handle<> reader = std::exchange(m_reader, {});
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this(), reader] {
            if (const auto self = weak.lock(); self && !self->m_abandoned)
                reader.resume();
        },
        Qt::QueuedConnection);
}

SubtitleEventStream &SubtitleEventStream::operator=(SubtitleEventStream &&other) noexcept
{
    if (this != &other) {
        // The old channel is abandoned first, or its run would go on with nobody reading.
        abandon();
        m_channel = std::move(other.m_channel);
    }
    return *this;
}

SubtitleEventStream::~SubtitleEventStream() { abandon(); }

void SubtitleEventStream::abandon()
{
    if (!m_channel)
        return;
    const auto channel = std::move(m_channel);
    channel->m_abandoned = true;
    // Taken before terminate(), whose handler may call finish(): wakeReader() then finds no reader
    // and cannot queue the same handle twice.
    const std::coroutine_handle<> reader = std::exchange(channel->m_reader, {});
    channel->terminate();
    // A reader waiting in next() on this stream ends with a cancellation,
    // from the event loop, instead of waiting for ever.
    if (reader)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [channel, reader] { reader.resume(); }, Qt::QueuedConnection);
}

namespace {

// Parks the awaiting coroutine in the channel's single slot, so only one next() may wait at a
// time; a second would overwrite the first handle.
struct ChannelAwaiter {
    SubtitleEventChannel *channel;
    std::coroutine_handle<> *slot;
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { *slot = handle; }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<std::optional<SubtitleEvent>> SubtitleEventStream::next()
{
    // The coroutine keeps its own share of the channel and does not touch the stream object after
    // this, so the stream may be destroyed during the wait.
    const auto channel = m_channel;
    if (!channel)
        co_return std::nullopt;
    while (channel->m_queue.empty() && !channel->m_finished && !channel->m_abandoned)
        co_await ChannelAwaiter{channel.get(), &channel->m_reader, false};
    // Abandonment comes before the queue: events still buffered are dropped.
    if (channel->m_abandoned)
        throw CancellationError();
    if (!channel->m_queue.empty()) {
        SubtitleEvent event = std::move(channel->m_queue.front());
        channel->m_queue.pop_front();
        co_return event;
    }
    // The error stays stored, so calling next() again rethrows it.
    if (channel->m_error)
        std::rethrow_exception(channel->m_error);
    co_return std::nullopt;
}
