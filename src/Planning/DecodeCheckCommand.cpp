#include "Planning/DecodeCheckCommand.h"

#include <QFileInfo>

#include <algorithm>

namespace DecodeCheckCommand {

QStringList arguments(const QString &path, std::optional<double> from, qsizetype packets)
{
    const QString start = from ? QString::number(std::max(0.0, *from), 'f', 6) : QString();
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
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

bool reportsDecodeErrors(const QByteArray &standardError)
{
    for (const QByteArray &line : standardError.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith("[NULL @"))
            return true;
    }
    return false;
}

} // namespace DecodeCheckCommand
