#pragma once

#include "Foundation/SaveTemporary.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

// The temporaries of the output at `path` that lie beside it (the hidden names
// of SaveTemporary's forms), as paths.
inline QStringList temporariesOf(const QString &path)
{
    const QFileInfo output(path);
    const QDir folder = output.absoluteDir();
    QStringList found;
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (SaveTemporary::isNameOf(name, output.fileName()))
            found.append(folder.filePath(name));
    }
    return found;
}

// The output that the temporary at `path` is written for (ffmpeg is handed
// the temporary): beside it, named without the leading "." and the part from
// ".kadrel-save-" on. Any other path is its own output.
inline QString outputOf(const QString &path)
{
    const QFileInfo temporary(path);
    const QString name = temporary.fileName();
    const qsizetype marker = name.lastIndexOf(QStringLiteral(".kadrel-save-"));
    if (!name.startsWith(QLatin1Char('.')) || marker <= 1)
        return path;
    return temporary.absoluteDir().filePath(name.mid(1, marker - 1));
}
