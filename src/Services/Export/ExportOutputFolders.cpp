#include "Services/Export/ExportOutputFolders.h"

#include "Foundation/FolderCreation.h"
#include "Foundation/SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

// Creates the folder with its missing parents; the system's description of the
// failure, or none. The folders it made are handed to `job`.
std::optional<QString> createDirectory(const QString &path, LocalJobRegistry::Job &job)
{
    QStringList missing;
    for (QFileInfo folder(path); !folder.exists() && !folder.isRoot(); folder = QFileInfo(folder.absolutePath()))
        missing.append(folder.absoluteFilePath());
    std::optional<QString> failure = FolderCreation::create(path);
    missing.removeIf([](const QString &folder) { return !QFileInfo(folder).isDir(); });
    job.addMadeFolders(missing);
    return failure;
}

} // namespace

ExportOutputFolders::ExportOutputFolders(const QStringList &directories)
{
    for (const QString &directory : directories)
        noteExisting(directory);
}

std::optional<KadrelError> ExportOutputFolders::prepare(const QString &directory)
{
    for (QString folder = directory; !folder.isEmpty(); folder = parentOf(folder)) {
        // The deepest folder known to have existed must exist still.
        if (m_known.contains(folder)) {
            if (!QFileInfo(folder).isDir())
                return unwritable(folder);
            break;
        }
    }
    if (const auto failure = createDirectory(directory, m_made))
        return KadrelError::fileIOFailed(directory + QStringLiteral(": ") + *failure);
    noteExisting(directory);
    return unwritable(directory);
}

void ExportOutputFolders::create(const QString &path, LocalJobRegistry::Job &job)
{
    if (const auto failure = createDirectory(path, job))
        throw KadrelError::fileIOFailed(path + QStringLiteral(": ") + *failure);
}

std::optional<KadrelError> ExportOutputFolders::unwritable(const QString &path)
{
    const QFileInfo folder(path);
    int reason = 0;
    if (!folder.exists())
        reason = ENOENT;
    else if (!folder.isDir())
        reason = ENOTDIR;
    // The system says why it would refuse a file here: a folder on a file
    // system mounted read-only is not one whose permissions deny it.
    else if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0)
        reason = errno;
    else
        return std::nullopt;
    return KadrelError::fileIOFailed(path + QStringLiteral(": ") + SystemErrorText::of(reason));
}

QString ExportOutputFolders::parentOf(const QString &folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    return parent == folder ? QString() : parent;
}

void ExportOutputFolders::noteExisting(const QString &directory)
{
    for (QString folder = directory; !folder.isEmpty(); folder = parentOf(folder)) {
        if (QFileInfo(folder).isDir())
            m_known.insert(folder);
    }
}
