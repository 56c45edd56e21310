#include "Services/FFmpegRunner.h"

#include "Foundation/CancellationError.h"
#include "Models/KadrelError.h"
#include "Services/FFmpegRunSession.h"

#include <memory>

namespace {

// Whatever ends the generator's frame — completion, an error, or the consumer
// destroying it early — lets the session know, so a live process is stopped.
struct ConsumerGuard {
    std::shared_ptr<FFmpegRunSession> session;
    ~ConsumerGuard() { session->detachConsumer(); }
};

// Built outside the coroutine frame: the callback is queued to the session's thread,
// because a token may be cancelled from any thread.
std::unique_ptr<CancellationRegistration> watchCancellation(const CancellationToken &cancellation,
                                                            const std::shared_ptr<FFmpegRunSession> &session)
{
    std::weak_ptr<FFmpegRunSession> weak = session;
    return std::make_unique<CancellationRegistration>(
        cancellation,
        [weak] {
            if (auto s = weak.lock())
                s->cancel();
        },
        session.get());
}

QCoro::AsyncGenerator<FFmpegProgress> runSession(ToolLocator toolLocator, FFmpegRunner::Limits limits,
                                                 QStringList arguments, CancellationToken cancellation)
{
    const std::shared_ptr<FFmpegRunSession> session =
        FFmpegRunSession::create(std::move(toolLocator), limits);
    ConsumerGuard guard{session};
    session->start(arguments);

    const std::unique_ptr<CancellationRegistration> registration = watchCancellation(cancellation, session);

    for (;;) {
        // A cancelled consumer's iteration ends at once, without error; the session
        // stops the process in the background.
        if (cancellation.isCancelled()) {
            session->cancel();
            co_return;
        }
        if (std::optional<FFmpegProgress> progress = session->takeProgress()) {
            FFmpegProgress value = std::move(*progress);
            co_yield value;
            continue;
        }
        if (session->isEnded())
            break;
        co_await session->nextEvent();
    }
    if (session->error())
        throw KadrelError(*session->error());
    // Stopped because the application quits: the output is incomplete, and the
    // consumer's token does not say so.
    if (session->stoppedForQuit())
        throw CancellationError();
}

} // namespace

FFmpegRunner::FFmpegRunner(ToolLocator toolLocator) : FFmpegRunner(std::move(toolLocator), Limits{}) {}

FFmpegRunner::FFmpegRunner(ToolLocator toolLocator, Limits limits)
    : m_toolLocator(std::move(toolLocator)), m_limits(limits)
{
}

QCoro::AsyncGenerator<FFmpegProgress> FFmpegRunner::run(QStringList arguments, CancellationToken cancellation) const
{
    return runSession(m_toolLocator, m_limits, std::move(arguments), std::move(cancellation));
}
