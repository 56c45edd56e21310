#include "Planning/DecodeCheckCommand.h"

#include <QFileInfo>

#include <algorithm>

namespace DecodeCheckCommand {

QStringList arguments(const QString &path, std::optional<double> from, qsizetype pictures)
{
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                          QStringLiteral("error")};
    if (from)
        arguments << QStringLiteral("-ss") << QString::number(std::max(0.0, *from), 'f', 6);
    arguments << QStringLiteral("-i") << QFileInfo(path).absoluteFilePath() << QStringLiteral("-map")
              << QStringLiteral("0:V:0") << QStringLiteral("-frames:v")
              << QString::number(std::max<qsizetype>(1, pictures)) << QStringLiteral("-f") << QStringLiteral("null")
              << QStringLiteral("-");
    return arguments;
}

} // namespace DecodeCheckCommand
