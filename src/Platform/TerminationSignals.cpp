/*
 * Carries a signal number from the handler to the event loop: onSignal() writes it as a byte into
 * one end of a socket pair, the notifier watches the other end, and drain() emits one Qt signal
 * per byte. The pair must exist before the handlers are installed and outlive them.
 */
#include "Platform/TerminationSignals.h"

#include "Foundation/AppLog.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One process, one handler set: the pipe is process-wide like the signals.
int s_pipe[2] = {-1, -1};
constexpr std::array<int, 3> handledSignals = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signalNumber)
{
    // The interrupted code may be about to read errno, so write() must not change it.
    const int saved = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // A second instance keeps a null notifier, so its destructor leaves the first one's pipe and
    // handlers alone.
    if (s_pipe[0] >= 0) {
        qCWarning(AppLog::general) << "termination signals are already handled";
        return;
    }
    // Non-blocking matters at both ends: a full pipe cannot stall the handler, and drain()'s loop
    // ends once nothing is left to read.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0) {
        qCWarning(AppLog::general) << "no pipe for termination signals:" << strerror(errno);
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // Handlers go before the descriptors, so none can write to a closed one.
    for (int signalNumber : handledSignals)
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void TerminationSignals::drain()
{
    char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(s_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT terminationRequested(int(bytes[i]));
    }
}
