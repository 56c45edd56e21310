/*
 * Builds two kinds of ffprobe run and reads what they print. The picture check is judged by
 * reportsDecodeErrors from standard error, which "-v error" keeps to errors; the sound run is
 * measured by soundLength from standard output. The entries and the compact format soundArguments
 * asks for are the very prefixes soundLength matches, so they must change together.
 */
#include "Planning/DecodeCheckCommand.h"

#include <QFileInfo>

#include <algorithm>

namespace DecodeCheckCommand {

QStringList arguments(const QString &path, std::optional<double> from, qsizetype packets)
{
    // With 12.5 and 30 packets the interval reads "12.500000%+#30"; without a start it is "%+#30",
    // which reads from the beginning.
    const QString start = from ? QString::number(std::max(0.0, *from), 'f', 6) : QString();
    // ffprobe decodes on one thread unless told: a check of a long group of
    // 1080p pictures took three times as long as on the machine's threads.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-threads"),
            QStringLiteral("0"),
            QStringLiteral("-select_streams"),
            QStringLiteral("V:0"),
            QStringLiteral("-read_intervals"),
            start + QStringLiteral("%+#") + QString::number(std::max<qsizetype>(1, packets)),
            QStringLiteral("-show_entries"),
            QStringLiteral("frame=best_effort_timestamp_time"),
            QStringLiteral("-of"),
            QStringLiteral("compact"),
            QFileInfo(path).absoluteFilePath()};
}

QStringList soundArguments(const QString &path, std::optional<std::pair<double, double>> range, const QString &input)
{
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                          QStringLiteral("a:0")};
    if (range) {
        // The end has no plus sign, so it is a position and not a length: 2 to 5 gives
        // "2.000000%5.000000".
        arguments << QStringLiteral("-read_intervals")
                  << QString::number(std::max(0.0, range->first), 'f', 6) + QLatin1Char('%')
                         + QString::number(std::max(0.0, range->second), 'f', 6);
    }
    arguments << QStringLiteral("-show_entries") << QStringLiteral("frame=nb_samples:stream=sample_rate")
              << QStringLiteral("-of") << QStringLiteral("compact")
              << (input.isEmpty() ? QFileInfo(path).absoluteFilePath() : input);
    return arguments;
}

double soundLength(const QByteArray &standardOutput)
{
    // "frame|nb_samples=1024" for every frame, "stream|sample_rate=48000" once.
    qint64 samples = 0;
    double rate = 0;
    for (const QByteArray &line : standardOutput.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        if (equals < 0)
            continue;
        // A value that is not a number converts to 0, so such a frame adds nothing.
        const QByteArray value = trimmed.mid(equals + 1);
        if (trimmed.startsWith("frame|nb_samples="))
            samples += value.toLongLong();
        else if (trimmed.startsWith("stream|sample_rate="))
            rate = value.toDouble();
    }
    // The rate may come before or after the frames, so the division waits until here: 96000
    // samples at 48000 are 2 seconds. No rate line means 0 instead of a division by zero.
    return rate > 0 ? double(samples) / rate : 0;
}

bool reportsDecodeErrors(const QByteArray &standardError)
{
    for (const QByteArray &line : standardError.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // One line that is neither blank nor starts with this prefix is enough.
        if (!trimmed.isEmpty() && !trimmed.startsWith("[NULL @"))
            return true;
    }
    return false;
}

} // namespace DecodeCheckCommand
