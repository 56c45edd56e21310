#include "Services/FFprobeCall.h"

#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Services/ToolProcess.h"

#include <algorithm>

QStringList FFprobeCall::fullReportArguments(const QString &filePath)
{
    return {QStringLiteral("-v"),          QStringLiteral("quiet"),        QStringLiteral("-print_format"),
            QStringLiteral("json"),        QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
            filePath};
}

QStringList FFprobeCall::videoPacketArguments(const QString &filePath, const QString &readIntervals)
{
    return {QStringLiteral("-v"),
            QStringLiteral("quiet"),
            QStringLiteral("-select_streams"),
            QStringLiteral("V:0"),
            QStringLiteral("-read_intervals"),
            readIntervals,
            QStringLiteral("-show_entries"),
            QStringLiteral("packet=pts_time,dts_time"),
            QStringLiteral("-print_format"),
            QStringLiteral("json"),
            filePath};
}

QCoro::Task<QByteArray> FFprobeCall::standardOutput(ToolLocator toolLocator, Request request,
                                                    CancellationToken token)
{
    ToolProcess::Request process;
    process.program = toolLocator.ffprobeURL();
    process.arguments = std::move(request.arguments);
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
        const qint64 seconds = std::max<qint64>(1, request.timeout.count() / 1000);
        throw request.makeError(L10nRuntime::text(L10nKeys::Reason::ffmpegStalledTimeout, {seconds}));
    }
    if (!result.succeeded())
        throw request.makeError(L10nRuntime::text(request.exitReason, {result.exitCode}));
    co_return result.standardOutput;
}
