/*
 * Chooses a panel's start folder by asking for the open video afresh and checking each candidate
 * on disk at every call, so a remembered folder that vanishes is skipped but used again when it
 * returns.
 */
#include "Foundation/FileDialogStartFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isAbsolute() && QFileInfo(path).isDir();
}

} // namespace

QString FileDialogStartFolder::folder() const
{
    if (m_videoPath) {
        const QString video = m_videoPath();
        if (!video.isEmpty()) {
            const QString videoFolder = QFileInfo(video).absolutePath();
            // absolutePath() resolves a relative path against the working directory, so the
            // video's own path must be tested as well.
            if (QFileInfo(video).isAbsolute() && isFolder(videoFolder))
                return videoFolder;
        }
    }
    if (isFolder(m_lastFolder))
        return m_lastFolder;
    return QDir::homePath();
}

QString FileDialogStartFolder::savePath(const QString &defaultName) const
{
    if (QFileInfo(defaultName).isAbsolute())
        return defaultName;
    QString name = defaultName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QDir(folder()).filePath(name);
}

void FileDialogStartFolder::noteChosen(const QString &path, bool chosenFolder)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return;
    m_lastFolder = QDir::cleanPath(chosenFolder ? path : QFileInfo(path).absolutePath());
}
