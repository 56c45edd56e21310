#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where an open, save or folder panel starts: in the folder of the open
// video, else in the folder last used in a panel, else in the home folder.
// Never in the process's working directory, which for an application started
// from the desktop's menu is wherever the launcher happened to run. A folder
// that is gone (an unplugged drive, a deleted folder) is passed over. The
// last folder lives as long as the process; no setting keeps it.
class FileDialogStartFolder
{
public:
    // The path of the video open now; empty when none is open.
    using VideoPath = std::function<QString()>;

    void setOpenVideoPath(VideoPath videoPath) { m_videoPath = std::move(videoPath); }

    // The folder a panel starts in.
    QString folder() const;
    // The path a save panel starts with for `defaultName`: an absolute path
    // as given; a bare name in `folder()`. A name cannot hold a slash, so one
    // there (from a preset's name, say) becomes a dash rather than a folder.
    QString savePath(const QString &defaultName) const;
    // Records where the user's choice lies: a chosen file's folder, or a
    // chosen folder itself.
    void noteChosen(const QString &path, bool isFolder);

private:
    VideoPath m_videoPath;
    QString m_lastFolder;
};
