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
