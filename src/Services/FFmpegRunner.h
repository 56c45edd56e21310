#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/FFmpegProgress.h"
#include "Platform/ToolLocator.h"
#include "Services/FFmpegRunLimits.h"

#include <QCoroAsyncGenerator>
#include <QStringList>

// Runs ffmpeg as a child process and streams its progress.
//
// Each run is one child process: the located ffmpeg with "-nostdin" followed by the
// caller's arguments unchanged (each path a separate argument; no shell), started with
// the locator's environment. Pass "-nostats", "-progress", "pipe:2" to get progress
// snapshots; without them the run yields nothing and just ends.
//
// The stream ends
//  - normally when ffmpeg exits with status 0, and when the run is cancelled (through
//    the token) — a consumer that must tell these apart checks its own token;
//  - with KadrelError::processLaunchFailed when ffmpeg cannot be started or exits with
//    a non-zero status (then with ffmpeg's last error lines, which say why);
//  - with KadrelError::processStalled when ffmpeg writes nothing for longer than the
//    stall limit (it is then terminated), or its exit can never be confirmed;
//  - with KadrelError::processTerminatedBySignal when ffmpeg is ended by a signal the
//    runner did not send (a crash, the out-of-memory killer);
//  - with CancellationError when the application quits (every run is local work of
//    LocalJobRegistry): the process is stopped and the stream ends once it has gone,
//    normally when ffmpeg had exited with status 0 all the same (its output is then
//    finished).
// Error texts hold no more of ffmpeg's output than the last few lines that say why
// a run failed (ffmpeg reads only local files here); the rest goes to the log only.
//
// Cancelling the token, or destroying the generator before it has finished, ends the
// iteration at once; the process then gets SIGTERM, and SIGKILL when it is still
// running after the grace period. The runner allows any number of runs at once.
//
// The generator is lazy (the process starts when iteration begins) and must be
// iterated on a thread that runs a Qt event loop (normally the interface thread);
// reading ffmpeg's output never blocks that thread.
//
//     QCORO_FOREACH(const FFmpegProgress &p, runner.run(args, token)) { ... }
class FFmpegRunner
{
public:
    using Limits = FFmpegRunLimits;

    explicit FFmpegRunner(ToolLocator toolLocator);
    FFmpegRunner(ToolLocator toolLocator, Limits limits);

    const ToolLocator &toolLocator() const { return m_toolLocator; }
    const Limits &limits() const { return m_limits; }

    // One run of ffmpeg with `arguments` (without "-nostdin", which the runner adds first).
    // The run keeps its own copies of the locator and limits: the runner may go away first.
    QCoro::AsyncGenerator<FFmpegProgress> run(QStringList arguments,
                                              CancellationToken cancellation = CancellationToken::none()) const;

private:
    ToolLocator m_toolLocator;
    Limits m_limits;
};
