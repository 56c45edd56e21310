/*
 * Clears away the temporaries that interrupted saves of a file left beside it. The scan lists the
 * file's folder, picks the names that belong to that file and tries to remove each. removeOnce
 * puts a process-wide set of paths in front of the scan, so repeated saves of one file pay for a
 * single listing.
 */
#include "Foundation/StaleSaveTemporaries.h"

#include "Foundation/AppLog.h"
#include "Foundation/SaveTemporary.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace StaleSaveTemporaries {

void removeOnce(const QString &filePath)
{
    // Never destroyed: a save still running on a worker while the program
    // exits must not find these gone.
    struct Swept {
        QMutex mutex;
        QSet<QString> paths;
    };
    static Swept *const swept = new Swept;
    const QFileInfo target(filePath);
    {
        const QMutexLocker lock(&swept->mutex);
        if (swept->paths.contains(target.absoluteFilePath()))
            return;
        // Recorded before the scan and kept whatever it finds; a second thread arriving meanwhile
        // returns at once, perhaps before the first has finished removing.
        swept->paths.insert(target.absoluteFilePath());
    }
    // Outside the lock, so a slow folder does not hold up saves of other files.
    remove(filePath);
}

int remove(const QString &filePath)
{
    const QFileInfo target(filePath);
    const QString fileName = target.fileName();
    const QDir folder = target.absoluteDir();
    // No name filter: the file's own name may hold wildcard characters.
    const QStringList candidates = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int held = 0;
    for (const QString &name : candidates) {
        if (!SaveTemporary::isNameOf(name, fileName))
            continue;
        switch (SaveTemporary::removeIfAbandoned(folder.filePath(name))) {
        case SaveTemporary::Leftover::removed:
            qCInfo(AppLog::repository).noquote() << QStringLiteral("removed a stale temporary: %1").arg(folder.filePath(name));
            break;
        case SaveTemporary::Leftover::held: ++held; break;
        case SaveTemporary::Leftover::notOurs:
        case SaveTemporary::Leftover::stuck: break;
        }
    }
    return held;
}

} // namespace StaleSaveTemporaries
