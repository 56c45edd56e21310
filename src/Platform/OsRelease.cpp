/*
 * Finds the distribution's identity in an os-release file. read() goes through the paths until one
 * can be used and hands its text to parse(), which picks out two keys and cleans their values with
 * unquote(). A file with neither key still ends the search and gives an empty result.
 */
#include "Platform/OsRelease.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The value of a KEY=value line with its quoting removed.
QString unquote(QByteArrayView raw)
{
    const QString value = QString::fromUtf8(raw).trimmed();
    // The size check keeps a lone quote, which is both first and last character, from being taken
    // for a pair.
    if (value.size() >= 2 && value.front() == QLatin1Char('\'') && value.back() == QLatin1Char('\''))
        return value.mid(1, value.size() - 2);
    if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"')) {
        QString out;
        const QString inner = value.mid(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            const QChar c = inner.at(i);
            // The backslash is dropped and the next character kept as it is; a backslash at the
            // very end stays.
            if (c == QLatin1Char('\\') && i + 1 < inner.size()) {
                out.append(inner.at(++i));
                continue;
            }
            out.append(c);
        }
        return out;
    }
    return value;
}

} // namespace

QStringList OsRelease::standardPaths()
{
    return {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")};
}

OsRelease OsRelease::parse(const QByteArray &text)
{
    OsRelease result;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        // Covers a line without "=" (-1) and one with an empty key (0).
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray rest = line.mid(equals + 1);
        if (key == "ID")
            result.id = unquote(rest).toLower();
        else if (key == "ID_LIKE")
            result.idLike = unquote(rest).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return result;
}

OsRelease OsRelease::read(const QStringList &paths)
{
    for (const QString &path : paths) {
        // Regular files only: a FIFO in its place must not block the start-up.
        const QFileInfo info(path);
        if (!info.isFile() || info.size() > maxBytes)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Asking for one byte more than allowed reveals a file that has grown since its size was
        // checked.
        const QByteArray text = file.read(maxBytes + 1);
        if (text.size() > maxBytes)
            continue;
        return parse(text);
    }
    return {};
}

QStringList OsRelease::candidateIDs() const
{
    QStringList ids;
    if (!id.isEmpty())
        ids.append(id);
    for (const QString &like : idLike) {
        if (!ids.contains(like))
            ids.append(like);
    }
    return ids;
}
