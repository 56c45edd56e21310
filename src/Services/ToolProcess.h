#pragma once

#include "Foundation/CancellationToken.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <stdexcept>

// Runs one short-lived tool (ffprobe, a one-frame ffmpeg) as a child process
// without a shell and collects its standard output and the end of its standard
// error (where it says why it failed); standard input is the null device. Every run has a time limit and follows a cancellation
// token, so a hung binary or file never holds up the caller's queue.
class ToolProcess
{
public:
    enum class Ending {
        exited,   // the tool exited on its own (see exitCode)
        crashed,  // the tool died from a signal it was not sent by us
        timedOut, // the time limit passed and the tool was killed
    };

    struct Result {
        Ending ending = Ending::exited;
        int exitCode = 0;
        QByteArray standardOutput;
        // The last standardErrorLimit bytes the tool wrote to standard error.
        QByteArray standardErrorTail;

        bool succeeded() const { return ending == Ending::exited && exitCode == 0; }
    };

    // The tool could not be started; what() is the platform's description.
    class LaunchError : public std::runtime_error
    {
    public:
        explicit LaunchError(const QString &description)
            : std::runtime_error(description.toStdString()), m_description(description)
        {
        }
        QString description() const { return m_description; }

    private:
        QString m_description;
    };

    struct Request {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        std::chrono::milliseconds timeout{30000};
        // Grace between the termination request and the kill on cancellation.
        std::chrono::milliseconds killGrace{2000};
    };

    // How much of standard error is kept: its end, a few lines.
    static constexpr qsizetype standardErrorLimit = 4096;

    // Throws LaunchError when the tool cannot start and CancellationError when the
    // token is cancelled or the application quits (the run is local work of
    // LocalJobRegistry); the tool then gets SIGTERM, and SIGKILL after killGrace.
    static QCoro::Task<Result> run(Request request, CancellationToken token = CancellationToken::none());
};
