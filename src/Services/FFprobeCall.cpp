/*
 * Runs ffprobe once through ToolProcess and returns its standard output, turning a failed launch,
 * a timeout or an unsuccessful end into the error that request.makeError builds. standardOutput()
 * checks for these in that order and falls back on request.exitReason when lastErrorLine() yields
 * no text. Nothing is kept between calls.
 */
#include "Services/FFprobeCall.h"

#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Services/ToolProcess.h"

#include <QRegularExpression>

#include <algorithm>

QStringList FFprobeCall::fullReportArguments(const QString &filePath)
{
    return {QStringLiteral("-v"),          QStringLiteral("error"),        QStringLiteral("-print_format"),
            QStringLiteral("json"),        QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
            filePath};
}

QString FFprobeCall::lastErrorLine(const QByteArray &standardError, const QStringList &arguments)
{
    const QStringList lines =
        QString::fromLocal8Bit(standardError).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    // Goes backwards, so the last line with text wins; a line that is nothing but a prefix is
    // passed over for the one before it.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QString reason = line->trimmed();
        static const QRegularExpression context(QStringLiteral("^\\[[^\\]]* @ 0x[0-9a-fA-F]+\\]\\s*"));
        reason.remove(context);
        for (const QString &argument : arguments) {
            if (!argument.isEmpty() && reason.startsWith(argument + QStringLiteral(": "))) {
                // With the argument "a.mp4", "a.mp4: Invalid data" becomes "Invalid data"; the 2
                // covers the colon and the space.
                reason.remove(0, argument.size() + 2);
                break;
            }
        }
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

QCoro::Task<QByteArray> FFprobeCall::standardOutput(ToolLocator toolLocator, Request request,
                                                    CancellationToken token)
{
    ToolProcess::Request process;
    process.program = toolLocator.ffprobeURL();
    process.arguments = request.arguments;
    process.environment = toolLocator.environment();
    process.timeout = request.timeout;
    ToolProcess::Result result;
    try {
        auto running = ToolProcess::run(std::move(process), token);
        result = co_await std::move(running);
    } catch (const ToolProcess::LaunchError &error) {
        throw request.makeError(error.description());
    }
    if (result.ending == ToolProcess::Ending::timedOut) {
        // Whole seconds, rounded down but never below 1: 30000 ms gives 30, 400 ms gives 1.
        const qint64 seconds = std::max<qint64>(1, request.timeout.count() / 1000);
        throw request.makeError(L10nRuntime::text(L10nKeys::Reason::ffmpegStalledTimeout, {seconds}));
    }
    if (!result.succeeded()) {
        // A process that did not exit by itself gets the exitReason text, whatever it wrote to
        // standard error.
        const QString reason = result.ending == ToolProcess::Ending::exited
                                   ? lastErrorLine(result.standardErrorTail, request.arguments)
                                   : QString();
        throw request.makeError(reason.isEmpty() ? L10nRuntime::text(request.exitReason, {result.exitCode}) : reason);
    }
    co_return result.standardOutput;
}
