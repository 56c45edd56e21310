#pragma once

#include "Models/Video/PendingVideoSwitch.h"
#include "Models/Video/SiblingVideoItem.h"
#include "Stores/Config/FileHistoryAccess.h"
#include "Stores/Subtitle/RecognitionCancelGate.h"
#include "Stores/Video/VideoOpening.h"
#include "Stores/WeakLink.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// Opens videos picked outside the open panel (the folder's video switcher,
// the recent-file history, a dropped file, a file handed over by the system),
// deferring the switch while a recognition must first be cancelled, and keeps
// the list of video files beside the open video.
class ProjectStore : public QObject
{
    Q_OBJECT

public:
    explicit ProjectStore(QObject *parent = nullptr);

    // Non-owning links; an absent link makes the operation needing it do nothing.
    void attach(VideoOpening *videoStore, FileHistoryAccess *configStore, RecognitionCancelGate *subtitleStore);

    const QList<SiblingVideoItem> &siblingVideos() const { return m_siblingVideos; }
    const QString &currentVideoPath() const { return m_currentVideoPath; }
    const std::optional<PendingVideoSwitch> &pendingVideoSwitch() const { return m_pendingVideoSwitch; }

    // Records `path` as the open video and lists the video files (mp4, mov,
    // m4v; regular, not hidden) of its folder, sorted by name ignoring case.
    void loadSiblingVideos(const QString &path);
    void openSibling(const SiblingVideoItem &item);
    // Nothing when `filePath` is not an existing regular file.
    void openVideoExternal(const QString &filePath, const QString &fileName);
    // An entry whose file is gone opens nothing: it becomes the missing
    // history file, for the user to be told and offered its removal.
    void openFromHistory(int index);
    // The path of a recent entry picked whose file is missing or was moved.
    const std::optional<QString> &missingHistoryFile() const { return m_missingHistoryFile; }
    // Removes the missing file's entry from the history (and the question).
    void removeMissingHistoryFile();
    // Keeps the entry: the file may come back (a disk plugged in again).
    void dismissMissingHistoryFile();
    QList<FileHistoryAccess::Entry> historyItems() const;
    void removeFromHistory(int index);
    void clearFileHistory();
    void cancelPendingVideoSwitch();

    static bool isVideoFileName(const QString &fileName);

Q_SIGNALS:
    void siblingVideosChanged();
    void currentVideoPathChanged();
    void pendingVideoSwitchChanged();
    void missingHistoryFileChanged();

private:
    void openVideo(const QString &path, const QString &fileName);
    void commitOpenVideo(const QString &path, const QString &fileName);
    QCoro::Task<void> openAndRemember(QString path, QString fileName);
    void setSiblingVideos(QList<SiblingVideoItem> items);
    void setCurrentVideoPath(const QString &path);
    void setPendingVideoSwitch(std::optional<PendingVideoSwitch> pending);
    void setMissingHistoryFile(std::optional<QString> path);

    QList<SiblingVideoItem> m_siblingVideos;
    QString m_currentVideoPath;
    std::optional<PendingVideoSwitch> m_pendingVideoSwitch;
    std::optional<QString> m_missingHistoryFile;

    WeakLink<VideoOpening> m_videoStore;
    WeakLink<FileHistoryAccess> m_configStore;
    WeakLink<RecognitionCancelGate> m_subtitleStore;
};
