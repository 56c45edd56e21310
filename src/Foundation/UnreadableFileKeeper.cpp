#include "Foundation/UnreadableFileKeeper.h"

#include <QFile>
#include <QFileInfo>

namespace UnreadableFileKeeper {

std::optional<QString> setAside(const QString &path, const QDateTime &now)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QString base = path + QStringLiteral(".unreadable-")
        + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        return std::nullopt;
    return target;
}

} // namespace UnreadableFileKeeper
