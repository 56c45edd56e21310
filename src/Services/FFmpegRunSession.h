#pragma once

#include "Foundation/LocalJobRegistry.h"
#include "Models/FFmpegProgress.h"
#include "Models/KadrelError.h"
#include "Platform/ToolLocator.h"
#include "Services/FFmpegRunLimits.h"
#include "Services/FFmpegStderrReader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QQueue>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>

// One ffmpeg child process of FFmpegRunner, driven by QProcess signals on the thread
// that created it: reads standard error as it arrives, watches for silence, stops
// the process on cancel or stall (SIGTERM, then SIGKILL after the grace) and decides
// how the run ended. The consumer side (the runner's generator) waits on `nextEvent()`.
//
// The session keeps itself alive while its process runs, so a consumer that goes
// away early never leaves a process unattended.
class FFmpegRunSession : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<FFmpegRunSession> create(ToolLocator toolLocator, FFmpegRunLimits limits);
    ~FFmpegRunSession() override;

    void start(const QStringList &arguments);

    // The consumer cancelled: its stream ends at once without error; the process is
    // terminated in the background.
    void cancel();
    // The consumer is gone (its generator was destroyed); like cancel, without a waiter.
    void detachConsumer();
    // The application quits: the process is stopped and the stream ends with
    // it; the consumer learns it through `stoppedForQuit`, since its own token
    // was not cancelled, unless ffmpeg had finished (exit status 0) first.
    void stopForQuit();
    bool stoppedForQuit() const { return m_stoppedForQuit; }

    // Consumer side.
    bool hasEvent() const { return !m_progressQueue.isEmpty() || m_ended; }
    std::optional<FFmpegProgress> takeProgress();
    bool isEnded() const { return m_ended; }
    const std::optional<KadrelError> &error() const { return m_error; }

    struct EventAwaiter {
        FFmpegRunSession *session;
        bool await_ready() const noexcept { return session->hasEvent(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { session->m_waiter = handle; }
        void await_resume() const noexcept {}
    };
    // Suspends until a progress snapshot is queued or the stream has ended.
    EventAwaiter nextEvent() { return EventAwaiter{this}; }

private:
    FFmpegRunSession(ToolLocator toolLocator, FFmpegRunLimits limits);

    void onStarted();
    void onErrorOccurred(QProcess::ProcessError error);
    void onReadyRead();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onWatchdogTick();
    void terminateAndEscalate();
    void onExitWaitExpired();
    void endStream(std::optional<KadrelError> error);
    void releaseWhenDone();
    void wakeConsumer();

    ToolLocator m_toolLocator;
    FFmpegRunLimits m_limits;
    QProcess *m_process = nullptr;
    FFmpegStderrReader m_reader;
    QTimer m_watchdog;
    QElapsedTimer m_clock;
    qint64 m_lastDataMs = 0;
    qint64 m_pid = 0;

    bool m_cancelled = false;
    bool m_stalled = false;
    bool m_terminating = false;
    bool m_processDone = false;
    bool m_ended = false;
    bool m_consumerAttached = true;
    bool m_wakePosted = false;
    bool m_stoppedForQuit = false;

    // Registered as local work from the start until the process has gone.
    LocalJobRegistry::Job m_localJob;
    std::unique_ptr<CancellationRegistration> m_quitRegistration;

    QQueue<FFmpegProgress> m_progressQueue;
    std::optional<KadrelError> m_error;
    std::coroutine_handle<> m_waiter;
    std::shared_ptr<FFmpegRunSession> m_self;
    std::weak_ptr<FFmpegRunSession> m_weakSelf;
};
