/*
 * Starts a child process, waits in a coroutine first for the start and then for the end, and turns
 * the way it ended into a result or an exception. The deadline timer, the caller's token and the
 * quit token of the job registry can each cut the run short: they set a flag local to the run and
 * signal the process. The flags are read only after the process has gone, and a cancellation
 * outranks a time-out.
 */
#include "Services/ToolProcess.h"

#include "Foundation/CancellationError.h"
#include "Foundation/LocalJobRegistry.h"
#include "Platform/ChildProcessLifetime.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QCoroSignal>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>

QCoro::Task<ToolProcess::Result> ToolProcess::run(Request request, CancellationToken token)
{
    token.throwIfCancelled();

    auto process = std::make_unique<QProcess>();
    process->setProgram(request.program);
    process->setArguments(request.arguments);
    process->setProcessEnvironment(request.environment);
    process->setStandardInputFile(QProcess::nullDevice());
    ChildProcessLifetime::endWithThisProcess(*process);

    // Wait for the start to be confirmed or refused without blocking the thread.
    auto startup = std::make_shared<QPromise<void>>();
    startup->start();
    QFuture<void> startupDone = startup->future();
    // More than one of the signals below can report the same start, so only the first call
    // finishes the promise. The connections share its ownership.
    auto settle = [startup] {
        if (!startup->future().isFinished())
            startup->finish();
    };
    QObject::connect(process.get(), &QProcess::started, process.get(), settle);
    QObject::connect(process.get(), &QProcess::errorOccurred, process.get(), settle);
    QObject::connect(process.get(), &QProcess::stateChanged, process.get(), [settle](QProcess::ProcessState state) {
        if (state != QProcess::Starting)
            settle();
    });
    process->start(QIODevice::ReadOnly);
    // The start may already be settled when start() returns; then there is nothing to wait for.
    if (process->state() == QProcess::Starting)
        co_await startupDone;
    // A quick tool may have run and exited by now, which is also NotRunning; only FailedToStart is
    // thrown, the rest is collected below.
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart)
        throw LaunchError(process->errorString());

    bool timedOut = false;
    bool cancelled = false;
    QProcess *raw = process.get();

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->kill();
    });
    deadline.start(request.timeout);

    const auto grace = request.killGrace;
    // Both tokens share this: the flag lets the first call through alone, so there is one
    // termination request and one kill timer.
    auto stop = [raw, &cancelled, grace] {
        if (raw->state() == QProcess::NotRunning || cancelled)
            return;
        cancelled = true;
        raw->terminate();
        QTimer::singleShot(grace, Qt::PreciseTimer, raw, [raw] { // the whole grace, never early
            if (raw->state() != QProcess::NotRunning)
                raw->kill();
        });
    };
    CancellationRegistration registration(token, stop, raw);
    // Until the tool has gone, quitting waits for it.
    const LocalJobRegistry::Job localJob = LocalJobRegistry::shared().begin();
    CancellationRegistration quitRegistration(localJob.quitToken(), stop, raw);

    // Standard output is read as it arrives, so a chatty tool never blocks on a full pipe.
    QByteArray output;
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw,
                     [raw, &output] { output += raw->readAllStandardOutput(); });
    // Standard error likewise; only its end is kept.
    QByteArray errorTail;
    const auto readErrors = [raw, &errorTail] {
        errorTail += raw->readAllStandardError();
        // With 4000 bytes kept and 1000 arriving, the 5000 are cut back to the last 4096.
        if (errorTail.size() > standardErrorLimit)
            errorTail = errorTail.right(standardErrorLimit);
    };
    QObject::connect(raw, &QProcess::readyReadStandardError, raw, readErrors);

    // The state is tested before each wait, since a finished signal sent earlier would not come
    // again.
    while (raw->state() != QProcess::NotRunning) {
        auto exited = qCoro(raw, &QProcess::finished);
        co_await std::move(exited);
    }
    deadline.stop();
    output += raw->readAllStandardOutput();
    readErrors();

    // The token is asked too, because a cancellation after the exit leaves the flag unset.
    if (cancelled || token.isCancelled())
        throw CancellationError();

    Result result;
    result.standardOutput = std::move(output);
    result.standardErrorTail = std::move(errorTail);
    result.exitCode = raw->exitCode();
    // Tested before the exit status, as a killed process can also report a crash.
    if (timedOut)
        result.ending = Ending::timedOut;
    else if (raw->exitStatus() != QProcess::NormalExit)
        result.ending = Ending::crashed;
    co_return result;
}
