/*
 * Finds out whether the installed ffmpeg is older than the supported minimum, by running it and
 * reading its banner. versionWarning() takes the text from detectVersion() and hands it to
 * VersionOrder::compare(). A version that can't be read gives no warning, just like one that is
 * new enough. The calls block the calling thread while the child process runs.
 */
#include "Platform/ToolchainRequirement.h"

#include "Foundation/AppLog.h"
#include "Platform/ChildProcessLifetime.h"
#include "Platform/PackageCandidate.h"
#include "Platform/PackageManagerDetector.h"
#include "Platform/VersionOrder.h"

#include <QProcess>
#include <QStringDecoder>

namespace ToolchainRequirement {

QString minimumVersion()
{
    // The ffmpeg of the oldest distribution Kadrel supports (Debian 12), on
    // which the test suite runs every command Kadrel gives ffmpeg and ffprobe.
    return QStringLiteral("5.1");
}

std::optional<ToolVersionWarning> versionWarning(const QString &ffmpegPath,
                                                 const QProcessEnvironment &environment, int timeoutMs)
{
    const std::optional<QString> detected = detectVersion(ffmpegPath, environment, timeoutMs);
    if (!detected)
        return std::nullopt;
    // Text without leading numbers, such as "git-2024", compares as greater and so never warns.
    // "4.4.2" is less than "5.1" and goes on to the warning.
    if (VersionOrder::compare(*detected, minimumVersion()) != std::strong_ordering::less)
        return std::nullopt;
    ToolVersionWarning warning{*detected, minimumVersion(), std::nullopt};
    // The alert offers an upgrade command only where it brings a new enough ffmpeg.
    if (const std::optional<PackageManager> manager = PackageManagerDetector::detect())
        warning.upgradeCandidate = PackageCandidate::ffmpegVersion(*manager);
    return warning;
}

std::optional<QString> detectVersion(const QString &ffmpegPath, const QProcessEnvironment &environment,
                                     int timeoutMs)
{
    QProcess process;
    // Program and arguments are set apart, with no shell between, so spaces in the path need no
    // quoting.
    process.setProgram(ffmpegPath);
    process.setArguments({QStringLiteral("-version")});
    process.setProcessEnvironment(environment);
    // An empty standard input means the child can't sit waiting for typed input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    ChildProcessLifetime::endWithThisProcess(process);
    process.start(QIODevice::ReadOnly);
    // The limit applies to starting and to finishing separately, so a slow start doesn't shorten
    // the time for the run.
    if (!process.waitForStarted(timeoutMs)) {
        qCWarning(AppLog::toolLocator).noquote()
            << QStringLiteral("运行 ffmpeg -version 失败: %1").arg(process.errorString());
        return std::nullopt;
    }
    // Bounded: a hung binary must not freeze start-up.
    if (!process.waitForFinished(timeoutMs)) {
        qCWarning(AppLog::toolLocator).noquote()
            << QStringLiteral("ffmpeg -version 在 %1ms 内未结束，已终止").arg(timeoutMs);
        process.kill();
        // Reaps the killed child, with a short limit of its own, before the QProcess is destroyed.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;

    const QByteArray output = process.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion to QString, so hasError() has a result only afterwards.
    const QString text = decoder(output);
    if (decoder.hasError())
        return std::nullopt;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    const QStringList words = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype at = words.indexOf(QStringLiteral("version"));
    if (at < 0 || at + 1 >= words.size())
        return std::nullopt;
    return words.at(at + 1);
}

} // namespace ToolchainRequirement
