#include "Services/Export/ExportOutputFolders.h"

#include "Foundation/FolderCreation.h"

#include <QFileInfo>

#include <system_error>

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
    std::errc reason = std::errc::permission_denied;
    if (!folder.exists())
        reason = std::errc::no_such_file_or_directory;
    else if (!folder.isDir())
        reason = std::errc::not_a_directory;
    else if (folder.isWritable())
        return std::nullopt;
    return KadrelError::fileIOFailed(path + QStringLiteral(": ")
                                     + QString::fromLocal8Bit(std::make_error_code(reason).message()));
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
