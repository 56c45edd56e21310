#include "Infrastructure/StaleSaveTemporaries.h"

#include "Infrastructure/AppLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Taken while the program loads, before any of its writers can run.
const std::chrono::system_clock::time_point processStart = std::chrono::system_clock::now();
// File times come from a coarser clock than this one; a temporary made in the
// first moment of this process must not pass for an older one.
constexpr std::chrono::seconds startMargin{2};

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool modifiedBefore(const struct stat &attributes, std::chrono::system_clock::time_point moment)
{
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(attributes.st_mtim.tv_sec) + std::chrono::nanoseconds(attributes.st_mtim.tv_nsec)));
    return modified < moment;
}

} // namespace

namespace StaleSaveTemporaries {

bool isTemporaryName(const QString &entryName, const QString &fileName)
{
    if (entryName.size() != fileName.size() + 7 || !entryName.startsWith(fileName)
        || entryName.at(fileName.size()) != u'.')
        return false;
    const QStringView suffix = QStringView(entryName).mid(fileName.size() + 1);
    int upper = 0;
    for (const QChar c : suffix) {
        if (!isAsciiLetter(c))
            return false;
        if (c.isUpper())
            ++upper;
    }
    const bool capitalised = upper == 1 && suffix.front().isUpper();
    return upper > 0 && upper < suffix.size() && !capitalised;
}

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
        swept->paths.insert(target.absoluteFilePath());
    }
    const QString fileName = target.fileName();
    const QDir folder = target.absoluteDir();
    // No name filter: the file's own name may hold wildcard characters.
    const QStringList candidates = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : candidates) {
        if (!isTemporaryName(name, fileName))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat attributes;
        if (::lstat(path.constData(), &attributes) != 0 || !S_ISREG(attributes.st_mode)
            || !modifiedBefore(attributes, processStart - startMargin))
            continue;
        if (::unlink(path.constData()) == 0)
            qCInfo(AppLog::repository).noquote() << QStringLiteral("removed a stale temporary: %1").arg(folder.filePath(name));
    }
}

} // namespace StaleSaveTemporaries
