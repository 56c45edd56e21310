#pragma once

#include "Foundation/CancellationToken.h"
#include "Localization/L10nKeys/L10nKey.h"
#include "Models/KadrelError.h"
#include "Platform/ToolLocator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>

// One ffprobe run whose standard output is the answer. Every way the run can fail
// (the tool cannot start, the time limit passes, it exits non-zero or crashes)
// becomes the caller's own KadrelError, built from a localised reason, so the
// services that ask ffprobe questions all report failures alike.
class FFprobeCall
{
public:
    using ErrorFactory = std::function<KadrelError(const QString &reason)>;

    struct Request {
        QStringList arguments;
        std::chrono::milliseconds timeout{30000};
        // The reason text for a non-zero exit that ffprobe did not explain; it
        // takes the exit code as its argument.
        L10nKey exitReason;
        ErrorFactory makeError;
    };

    // ffprobe's standard output. Throws what request.makeError builds, or
    // CancellationError when the token is cancelled. A non-zero exit gives
    // ffprobe's own reason, its last error line, when it wrote one.
    static QCoro::Task<QByteArray> standardOutput(ToolLocator toolLocator, Request request,
                                                   CancellationToken token);

    // The last line of ffprobe's standard error without what it puts before
    // the reason (the "[mov,mp4,… @ 0x…] " of a demuxer, "<file>: " of one of
    // `arguments`); empty when it wrote nothing.
    static QString lastErrorLine(const QByteArray &standardError, const QStringList &arguments);

    // The container and every stream as JSON ("-show_format -show_streams"): what
    // VideoService::sourceFacts reads and the metadata snapshot is made from, so
    // that one run serves both.
    static QStringList fullReportArguments(const QString &filePath);
};
