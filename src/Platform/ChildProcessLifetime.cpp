#include "Platform/ChildProcessLifetime.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace ChildProcessLifetime {

void endWithThisProcess(QProcess &process)
{
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: system calls only.
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before the line above sends no signal any more:
        // the child, handed to another process, ends itself.
        if (::getppid() != parent)
            ::raise(SIGKILL);
    });
}

} // namespace ChildProcessLifetime
