#pragma once

class QProcess;

// Ties a child process's life to this process: when this process ends in any
// way, a kill or a crash included, the system kills the child (SIGKILL), so an
// ffmpeg or ffprobe never runs on orphaned, writing a file nobody will finish.
// The normal ways out (quitting, SIGTERM) stop children themselves first
// (LocalJobRegistry); this covers the ways that run no code of ours.
//
// Linux ties the child to the thread that starts it: start such a process on
// a thread that lives at least as long as the child (the event loop's thread,
// or a worker that waits for the child before it goes on).
namespace ChildProcessLifetime {

// Set before `process` starts.
void endWithThisProcess(QProcess &process);

} // namespace ChildProcessLifetime
