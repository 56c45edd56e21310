#include "Platform/ToolchainRequirement.h"

#include "Foundation/AppLog.h"
#include "Platform/PackageCandidate.h"
#include "Platform/PackageManagerDetector.h"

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
    if (compare(*detected, minimumVersion()) != std::strong_ordering::less)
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
    process.setProgram(ffmpegPath);
    process.setArguments({QStringLiteral("-version")});
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QIODevice::ReadOnly);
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
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;

    const QByteArray output = process.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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

QList<qint64> numericComponents(const QString &version)
{
    QStringView rest(version);
    if (rest.startsWith(u'n') || rest.startsWith(u'N'))
        rest = rest.mid(1);
    if (rest.startsWith(u'-'))
        return {};

    // At most three parts: the third keeps any further dots.
    QList<QStringView> parts;
    for (int split = 0; split < 2; ++split) {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0)
            break;
        parts << rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    parts << rest;

    QList<qint64> numbers;
    for (QStringView part : parts) {
        if (part.isEmpty())
            continue;
        qsizetype digits = 0;
        while (digits < part.size() && part[digits] >= u'0' && part[digits] <= u'9')
            ++digits;
        if (digits == 0)
            continue;
        bool ok = false;
        const qint64 value = part.left(digits).toLongLong(&ok);
        if (ok)
            numbers << value;
    }
    return numbers;
}

std::strong_ordering compare(const QString &a, const QString &b)
{
    const QList<qint64> left = numericComponents(a);
    if (left.isEmpty())
        return std::strong_ordering::greater;
    const QList<qint64> right = numericComponents(b);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x < y ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return std::strong_ordering::equal;
}

} // namespace ToolchainRequirement
