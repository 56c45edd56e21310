#include "Services/FFmpegRunSession.h"

#include "Foundation/AppLog.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Platform/ChildProcessLifetime.h"

#include <QMetaObject>

#include <utility>

namespace {

qint64 wholeSeconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

// The stall limit as the user reads it: whole seconds, rounded up.
qint64 limitSeconds(std::chrono::milliseconds duration)
{
    return (duration.count() + 999) / 1000;
}

} // namespace

std::shared_ptr<FFmpegRunSession> FFmpegRunSession::create(ToolLocator toolLocator, FFmpegRunLimits limits)
{
    // Deleted through the event loop: the last reference may drop inside one of the
    // process's own signals.
    std::shared_ptr<FFmpegRunSession> session(new FFmpegRunSession(std::move(toolLocator), limits),
                                              [](FFmpegRunSession *s) { s->deleteLater(); });
    session->m_weakSelf = session;
    return session;
}

FFmpegRunSession::FFmpegRunSession(ToolLocator toolLocator, FFmpegRunLimits limits)
    : m_toolLocator(std::move(toolLocator)),
      m_limits(limits),
      m_reader([this](const FFmpegProgress &progress) {
          if (m_cancelled || m_stoppedForQuit || !m_consumerAttached)
              return;
          m_progressQueue.enqueue(progress);
          wakeConsumer();
      })
{
    m_watchdog.setInterval(m_limits.pollInterval);
    connect(&m_watchdog, &QTimer::timeout, this, &FFmpegRunSession::onWatchdogTick);
}

FFmpegRunSession::~FFmpegRunSession() = default;

void FFmpegRunSession::start(const QStringList &arguments)
{
    m_process = new QProcess(this);
    m_process->setProgram(m_toolLocator.ffmpegURL());
    m_process->setArguments(QStringList{QStringLiteral("-nostdin")} + arguments);
    m_process->setProcessEnvironment(m_toolLocator.environment());
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    ChildProcessLifetime::endWithThisProcess(*m_process);
    connect(m_process, &QProcess::started, this, &FFmpegRunSession::onStarted);
    connect(m_process, &QProcess::errorOccurred, this, &FFmpegRunSession::onErrorOccurred);
    connect(m_process, &QProcess::readyReadStandardError, this, &FFmpegRunSession::onReadyRead);
    connect(m_process, &QProcess::finished, this, &FFmpegRunSession::onFinished);

    // Alive until the process has gone, whatever the consumer does.
    m_self = m_weakSelf.lock();
    m_localJob = LocalJobRegistry::shared().begin();
    m_quitRegistration = std::make_unique<CancellationRegistration>(
        m_localJob.quitToken(), [this] { stopForQuit(); }, this);
    // Asked for while the application quits: stopped before it began, the
    // process is never started (it would otherwise hold the quit up until
    // its termination grace ran out).
    if (m_cancelled || m_stoppedForQuit) {
        m_processDone = true;
        endStream(std::nullopt);
        releaseWhenDone();
        return;
    }
    m_clock.start();
    m_lastDataMs = 0;
    m_watchdog.start();
    m_process->start(QIODevice::ReadOnly);
}

void FFmpegRunSession::onStarted()
{
    m_pid = m_process->processId();
    qCInfo(AppLog::ffmpeg).noquote() << QStringLiteral("执行: ffmpeg %1（pid=%2）")
                                            .arg(m_process->arguments().join(QLatin1Char(' ')))
                                            .arg(m_pid);
}

void FFmpegRunSession::onErrorOccurred(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || m_processDone)
        return;
    // No finished() follows a failed start.
    const QString description = m_process->errorString();
    qCWarning(AppLog::ffmpeg).noquote() << QStringLiteral("启动失败: %1").arg(description);
    m_processDone = true;
    m_watchdog.stop();
    endStream(m_cancelled || m_stoppedForQuit ? std::nullopt
                                              : std::optional(KadrelError::processLaunchFailed(description)));
    releaseWhenDone();
}

void FFmpegRunSession::onReadyRead()
{
    const QByteArray data = m_process->readAllStandardError();
    if (data.isEmpty())
        return;
    const qint64 now = m_clock.elapsed();
    m_lastDataMs = now;
    StderrPumpResult &result = m_reader.result();
    if (!result.firstDataDelay) {
        result.firstDataDelay = double(now) / 1000.0;
        qCInfo(AppLog::ffmpeg).noquote()
            << QStringLiteral("ffmpeg 首个 stderr 输出到达（启动后 %1s）").arg(*result.firstDataDelay, 0, 'f', 2);
    }
    m_reader.feed(data);
}

void FFmpegRunSession::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (m_processDone)
        return;
    onReadyRead();
    m_processDone = true;
    m_watchdog.stop();

    StderrPumpResult &result = m_reader.result();
    result.eofReached = true;
    m_reader.finish();
    result.duration = double(m_clock.elapsed()) / 1000.0;
    const bool bySignal = exitStatus == QProcess::CrashExit;
    qCInfo(AppLog::ffmpeg).noquote() << QStringLiteral("ffmpeg stderr 读取结束: %1").arg(result.summary());
    qCInfo(AppLog::ffmpeg).noquote()
        << QStringLiteral("ffmpeg 退出回调: reason=%1 status=%2").arg(bySignal ? 2 : 1).arg(exitCode);
    qCInfo(AppLog::ffmpeg).noquote() << QStringLiteral("ffmpeg 结束: %1").arg(result.summary());

    // A disk that filled up as the output's end (an MP4's index) was written
    // leaves a file without it, while ffmpeg exits with 0.
    const bool diskFull = result.outOfSpace && (exitCode != 0 || result.trailerFailed);
    std::optional<KadrelError> error;
    if (m_stoppedForQuit && !bySignal && exitCode == 0 && !diskFull) {
        // ffmpeg had written its output to the end before the quit reached it
        // (stopped, it exits with a status of its own): the output is finished.
        qCInfo(AppLog::ffmpeg) << "ffmpeg 在退出应用前已完成输出";
        m_stoppedForQuit = false;
    } else if (m_stoppedForQuit) {
        qCInfo(AppLog::ffmpeg) << "ffmpeg 已因退出应用而停止";
    } else if (m_cancelled) {
        qCInfo(AppLog::ffmpeg) << "ffmpeg 已被取消，不当作错误";
    } else if (m_stalled) {
        const qint64 limit = limitSeconds(m_limits.stallLimit);
        qCWarning(AppLog::ffmpeg).noquote()
            << QStringLiteral("ffmpeg 停滞超过 %1s，已强制终止（%2）").arg(limit).arg(result.summary());
        error = KadrelError::processStalled(L10nRuntime::text(L10nKeys::Reason::ffmpegStalledTimeout, {limit}));
    } else if (bySignal) {
        // A signal we did not send (a crash, the out-of-memory killer): the output is
        // incomplete, so this is never a success.
        qCWarning(AppLog::ffmpeg).noquote()
            << QStringLiteral("ffmpeg 被外部信号 %1 终止（%2）").arg(exitCode).arg(result.summary());
        error = KadrelError::processTerminatedBySignal();
    } else if (diskFull) {
        // The output could not be written to its end: not the tool's fault,
        // and the one thing the user can mend.
        qCWarning(AppLog::ffmpeg).noquote() << QStringLiteral("磁盘已满，ffmpeg 无法写完输出（%1）").arg(result.summary());
        error = KadrelError::fileIOFailed(L10nRuntime::text(L10nKeys::Reason::diskFull));
    } else if (exitCode != 0) {
        // ffmpeg's own last error lines say why; the status alone does not.
        const QString reason = result.lastErrorLines.isEmpty()
            ? L10nRuntime::text(L10nKeys::Reason::ffmpegExitCode, {exitCode})
            : L10nRuntime::text(L10nKeys::Reason::ffmpegExitCodeSaying,
                                {exitCode, result.lastErrorLines.join(QStringLiteral("; "))});
        qCWarning(AppLog::ffmpeg).noquote()
            << QStringLiteral("进程异常退出: %1（%2）").arg(reason, result.summary());
        error = KadrelError::processLaunchFailed(reason);
    }
    endStream(std::move(error));
    releaseWhenDone();
}

void FFmpegRunSession::onWatchdogTick()
{
    if (m_processDone || m_terminating)
        return;
    const qint64 silenceMs = m_clock.elapsed() - m_lastDataMs;
    StderrPumpResult &result = m_reader.result();
    if (silenceMs > m_limits.stallLimit.count()) {
        m_stalled = true;
        result.stallDetected = true;
        qCWarning(AppLog::ffmpeg).noquote()
            << QStringLiteral("ffmpeg 停滞：%1 秒内 stderr 无任何输出，判定为停滞").arg(silenceMs / 1000);
        terminateAndEscalate();
        return;
    }
    if (silenceMs > m_limits.silenceWarning.count() && !result.stallWarned) {
        result.stallWarned = true;
        qCInfo(AppLog::ffmpeg).noquote()
            << QStringLiteral("ffmpeg 已 %1s 无任何输出（疑似收尾阶段或停滞），继续等待至 %2s")
                   .arg(silenceMs / 1000)
                   .arg(wholeSeconds(m_limits.stallLimit));
    }
}

void FFmpegRunSession::terminateAndEscalate()
{
    if (m_terminating || m_processDone)
        return;
    m_terminating = true;
    m_watchdog.stop();
    m_process->terminate(); // SIGTERM
    // A coarse timer may fire up to 5 % early; the process is promised its whole grace.
    QTimer::singleShot(m_limits.terminateGrace, Qt::PreciseTimer, this, [this] {
        if (m_processDone || m_process->state() == QProcess::NotRunning)
            return;
        if (m_cancelled)
            m_reader.result().abortedAfterCancel = true;
        m_process->kill(); // SIGKILL
        qCInfo(AppLog::ffmpeg).noquote() << QStringLiteral("ffmpeg 未在 %1s 内响应 SIGTERM，已升级为 SIGKILL（pid=%2）")
                                                .arg(wholeSeconds(m_limits.terminateGrace))
                                                .arg(m_pid);
        QTimer::singleShot(m_limits.exitWait, this, &FFmpegRunSession::onExitWaitExpired);
    });
}

void FFmpegRunSession::onExitWaitExpired()
{
    if (m_processDone)
        return;
    qCInfo(AppLog::ffmpeg).noquote() << QStringLiteral("未收到 ffmpeg 退出通知，isRunning=%1")
                                            .arg(m_process->state() != QProcess::NotRunning);
    // Without an exit status the output cannot be trusted to be complete. The session
    // stays alive until the process is finally reaped.
    if (m_cancelled || m_stoppedForQuit)
        endStream(std::nullopt);
    else if (m_stalled)
        endStream(KadrelError::processStalled(
            L10nRuntime::text(L10nKeys::Reason::ffmpegStalledTimeout, {limitSeconds(m_limits.stallLimit)})));
    else
        endStream(KadrelError::processStalled(L10nRuntime::text(L10nKeys::Reason::ffmpegExitUnconfirmed)));
}

void FFmpegRunSession::cancel()
{
    if (m_ended || m_cancelled)
        return;
    m_cancelled = true;
    m_progressQueue.clear();
    endStream(std::nullopt);
    if (!m_processDone) {
        qCInfo(AppLog::ffmpeg) << "Task 被取消，已终止 ffmpeg 进程";
        terminateAndEscalate();
    }
}

void FFmpegRunSession::stopForQuit()
{
    if (m_processDone)
        return;
    // The stream goes on until the process has gone: only its exit status tells
    // whether ffmpeg finished the output just before the quit reached it (it
    // may have exited already, not yet reaped). A stream that already ended
    // (cancelled, or its exit unconfirmed) only needs its process stopped.
    if (!m_ended && !m_cancelled) {
        m_stoppedForQuit = true;
        m_progressQueue.clear();
    }
    terminateAndEscalate();
}

void FFmpegRunSession::detachConsumer()
{
    m_consumerAttached = false;
    m_waiter = nullptr;
    m_progressQueue.clear();
    if (!m_processDone && !m_terminating) {
        m_cancelled = true;
        qCInfo(AppLog::ffmpeg) << "进度流已被放弃，终止 ffmpeg 进程";
        terminateAndEscalate();
    }
}

std::optional<FFmpegProgress> FFmpegRunSession::takeProgress()
{
    if (m_progressQueue.isEmpty())
        return std::nullopt;
    return m_progressQueue.dequeue();
}

void FFmpegRunSession::endStream(std::optional<KadrelError> error)
{
    if (m_ended)
        return;
    m_ended = true;
    m_error = std::move(error);
    wakeConsumer();
}

void FFmpegRunSession::releaseWhenDone()
{
    if (!m_processDone)
        return;
    m_quitRegistration.reset();
    m_localJob.end();
    m_self.reset();
}

void FFmpegRunSession::wakeConsumer()
{
    if (!m_waiter || m_wakePosted)
        return;
    m_wakePosted = true;
    // Resumed from the event loop, never from inside a process signal or a cancel call,
    // so the consumer's code never runs re-entrantly inside ours.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakePosted = false;
            if (auto waiter = std::exchange(m_waiter, nullptr))
                waiter.resume();
        },
        Qt::QueuedConnection);
}
