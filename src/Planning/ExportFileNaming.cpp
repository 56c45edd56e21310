#include "Planning/ExportFileNaming.h"

#include <QDir>

namespace ExportFileNaming {

QString safeFileNamePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (c == U'/' || c == U'\\' || c < 32 || c == 127 || QChar::category(c) == QChar::Other_Control)
            out += QLatin1Char('_');
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString safePathComponent(const QString &text)
{
    const QString part = safeFileNamePart(text);
    if (part == QLatin1String(".") || part == QLatin1String(".."))
        return QString(part.size(), QLatin1Char('_'));
    return part;
}

QString videoFileName(const QString &namePrefix, const QString &timeOfDay, std::optional<qint64> outputNumber,
                      const std::optional<QString> &customName, const QString &extension)
{
    QString name = safeFileNamePart(namePrefix) + QLatin1Char('_') + safeFileNamePart(timeOfDay);
    if (outputNumber)
        name += QLatin1Char('-') + QString::number(*outputNumber);
    if (customName && !customName->isEmpty())
        name += QLatin1Char('-') + safeFileNamePart(*customName);
    return safePathComponent(name + safeFileNamePart(extension));
}

QString audioFileName(const QString &namePrefix, const QString &timeOfDay, const QString &fileIndexSuffix,
                      const std::optional<QString> &audioName, const QString &extension)
{
    QString name = safeFileNamePart(namePrefix) + QLatin1Char('_') + safeFileNamePart(timeOfDay)
        + safeFileNamePart(fileIndexSuffix);
    if (audioName && !audioName->isEmpty())
        name += QLatin1Char('-') + safeFileNamePart(*audioName);
    return safePathComponent(name + safeFileNamePart(extension));
}

QString outputPath(const QString &directory, const QString &fileName)
{
    QString dir = directory;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QString component = safePathComponent(fileName);
    return dir == QLatin1String("/") ? dir + component : dir + QLatin1Char('/') + component;
}

} // namespace ExportFileNaming
