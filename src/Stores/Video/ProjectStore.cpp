/*
 * Leads the ways of picking a video (sibling list, history, external request) into one opening
 * path and keeps the sibling list and the history in step. A pick is checked on disk, held back
 * while a recognition runs, then handed to the player, and enters the history once loading has not
 * failed. Two optional values hold the questions open to the user: a switch waiting for
 * cancellation and a history entry whose file is missing. The stores it works with are links that
 * may be absent, so they are tested before use.
 */
#include "Stores/Video/ProjectStore.h"

#include "Foundation/AppLog.h"
#include "Services/Video/VideoFileCheck.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

// Only regular files are videos: a folder named "x.mp4" is not.
bool isRegularFile(const QString &path)
{
    // A symbolic link counts when it points to a regular file.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

ProjectStore::ProjectStore(QObject *parent)
    : QObject(parent)
{
}

void ProjectStore::attach(VideoOpening *videoStore, FileHistoryAccess *configStore, RecognitionCancelGate *subtitleStore)
{
    m_videoStore.reset(videoStore);
    m_configStore.reset(configStore);
    m_subtitleStore.reset(subtitleStore);
}

bool ProjectStore::isVideoFileName(const QString &fileName)
{
    // The last dot decides: "a.b.MP4" yields "mp4" and passes, while plain "mp4" has no dot and
    // fails.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = fileName.mid(dot + 1).toLower();
    return extension == QLatin1String("mp4") || extension == QLatin1String("mov") || extension == QLatin1String("m4v");
}

void ProjectStore::loadSiblingVideos(const QString &path)
{
    // Recorded first, so the current path is updated even when the folder turns out to be
    // unlistable.
    setCurrentVideoPath(path);
    if (path.isEmpty()) {
        setSiblingVideos({});
        return;
    }
    const QDir folder = QFileInfo(path).dir();
    // Checked up front because an unreadable folder would otherwise just produce an empty listing,
    // looking the same as a folder without videos.
    if (!folder.exists() || !QFileInfo(folder.absolutePath()).isReadable()) {
        qCCritical(AppLog::general).noquote() << "读取同目录视频失败:" << QStringLiteral("cannot list %1").arg(folder.absolutePath());
        setSiblingVideos({});
        return;
    }
    // Files only (hidden entries and folders are skipped), in the listing's
    // order so that the stable sort below keeps it for equal names.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QList<SiblingVideoItem> items;
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile() || !isVideoFileName(entry.fileName()))
            continue;
        items.append(SiblingVideoItem{entry.absoluteFilePath(), entry.fileName()});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare one by one, so "clip10" comes before "clip2".
    collator.setNumericMode(false);
    std::stable_sort(items.begin(), items.end(), [&](const SiblingVideoItem &a, const SiblingVideoItem &b) {
        return collator.compare(a.fileName, b.fileName) < 0;
    });
    // Taken before the move below, after which the list's contents can no longer be relied on.
    const qsizetype count = items.size();
    setSiblingVideos(std::move(items));
    qCInfo(AppLog::general).noquote() << QStringLiteral("同目录视频列表: %1 个").arg(count);
}

void ProjectStore::openSibling(const SiblingVideoItem &item)
{
    // The current path is the one last given to loadSiblingVideos; picking that same file again
    // neither reloads it nor disturbs a running recognition.
    if (item.filePath == m_currentVideoPath)
        return;
    openVideo(item.filePath, item.fileName);
}

void ProjectStore::openVideoExternal(const QString &filePath, const QString &fileName)
{
    // A folder named like a video, a pipe or a device: the user is told, and
    // what is open (and any recognition running for it) goes on.
    if (const std::optional<QString> problem = VideoFileCheck::problem(filePath)) {
        if (VideoOpening *player = m_videoStore.get())
            player->refuseToOpen(filePath, *problem);
        return;
    }
    openVideo(filePath, fileName);
}

void ProjectStore::openFromHistory(int index)
{
    FileHistoryAccess *config = m_configStore.get();
    if (!config)
        return;
    const QList<FileHistoryAccess::Entry> history = config->fileHistory();
    // The index is checked against the list just fetched, since the history may have shrunk after
    // it was shown.
    if (index < 0 || index >= history.size())
        return;
    const QString &path = history[index].filePath;
    if (!isRegularFile(path)) {
        qCWarning(AppLog::general).noquote() << "最近视频的文件不存在:" << path;
        setMissingHistoryFile(path);
        return;
    }
    openVideo(path, history[index].fileName);
}

void ProjectStore::removeMissingHistoryFile()
{
    // Copied out first, because the next call clears the member. The question is thus closed even
    // if there is no history to edit.
    const std::optional<QString> missing = m_missingHistoryFile;
    setMissingHistoryFile(std::nullopt);
    FileHistoryAccess *config = m_configStore.get();
    if (!missing || !config)
        return;
    // By path: the list may have changed while the user was asked.
    const QList<FileHistoryAccess::Entry> history = config->fileHistory();
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (history[i].filePath == *missing) {
            config->removeFromHistory(int(i));
            return;
        }
    }
}

void ProjectStore::dismissMissingHistoryFile()
{
    setMissingHistoryFile(std::nullopt);
}

QList<FileHistoryAccess::Entry> ProjectStore::historyItems() const
{
    if (const FileHistoryAccess *config = m_configStore.get())
        return config->fileHistory();
    return {};
}

void ProjectStore::removeFromHistory(int index)
{
    if (FileHistoryAccess *config = m_configStore.get())
        config->removeFromHistory(index);
}

void ProjectStore::clearFileHistory()
{
    if (FileHistoryAccess *config = m_configStore.get())
        config->clearFileHistory();
}

void ProjectStore::cancelPendingVideoSwitch()
{
    // Both halves of the wait are dropped: the switch remembered here and the cancel request held
    // by the recognition side.
    setPendingVideoSwitch(std::nullopt);
    if (RecognitionCancelGate *subtitles = m_subtitleStore.get())
        subtitles->dismissPendingCancel();
}

// Shared by all picks. With no recognition running the video opens at once; otherwise the gate
// receives the opening as a continuation.
void ProjectStore::openVideo(const QString &path, const QString &fileName)
{
    if (!isRegularFile(path)) {
        qCCritical(AppLog::general).noquote() << "视频文件不存在:" << path;
        return;
    }
    RecognitionCancelGate *subtitles = m_subtitleStore.get();
    if (subtitles && subtitles->isRecognizing()) {
        // The continuation may run after this call has returned, so it holds its own copies of
        // path and name and checks that the store still exists.
        const QPointer<ProjectStore> self(this);
        const bool done = subtitles->requestCancelForVideoSwitch([self, path, fileName] {
            if (self)
                self->commitOpenVideo(path, fileName);
        });
        // Not finished yet: the pick is published as pending until commitOpenVideo or
        // cancelPendingVideoSwitch clears it.
        if (!done)
            setPendingVideoSwitch(PendingVideoSwitch{path, fileName});
        return;
    }
    commitOpenVideo(path, fileName);
}

void ProjectStore::commitOpenVideo(const QString &path, const QString &fileName)
{
    // Whatever switch was waiting is superseded by the video now being opened.
    setPendingVideoSwitch(std::nullopt);
    // Runs on by itself; the player store reports its own failures.
    QCoro::Task<void> detached = openAndRemember(path, fileName);
    Q_UNUSED(detached);
}

// Takes its strings by value: the coroutine outlives the call that started it, and references to
// the caller's strings could dangle after the first suspension.
QCoro::Task<void> ProjectStore::openAndRemember(QString path, QString fileName)
{
    // The store may be destroyed while the load is awaited, so after resuming members are reached
    // only through this pointer, once it has been tested.
    const QPointer<ProjectStore> self(this);
    VideoOpening *player = m_videoStore.get();
    if (!player)
        co_return;
    QCoro::Task<VideoLoadOutcome> loading = player->loadVideo(path);
    const VideoLoadOutcome outcome = co_await std::move(loading);
    // A file that could not be opened as a video stays out of the history:
    // from there it would only fail again. One overtaken by a later pick
    // (several files handed over at once) was still picked.
    if (outcome == VideoLoadOutcome::failed || !self)
        co_return;
    if (FileHistoryAccess *config = self->m_configStore.get())
        config->addFileHistory(path, fileName);
}

// Like the setters below, it stays silent on an equal value and assigns before emitting, so
// handlers already read the new state.
void ProjectStore::setSiblingVideos(QList<SiblingVideoItem> items)
{
    if (items == m_siblingVideos)
        return;
    m_siblingVideos = std::move(items);
    Q_EMIT siblingVideosChanged();
}

void ProjectStore::setCurrentVideoPath(const QString &path)
{
    if (path == m_currentVideoPath)
        return;
    m_currentVideoPath = path;
    Q_EMIT currentVideoPathChanged();
}

void ProjectStore::setPendingVideoSwitch(std::optional<PendingVideoSwitch> pending)
{
    if (pending == m_pendingVideoSwitch)
        return;
    m_pendingVideoSwitch = std::move(pending);
    Q_EMIT pendingVideoSwitchChanged();
}

// Picking the same missing entry again while its question is open emits nothing; once dismissed,
// the next pick signals anew.
void ProjectStore::setMissingHistoryFile(std::optional<QString> path)
{
    if (path == m_missingHistoryFile)
        return;
    m_missingHistoryFile = std::move(path);
    Q_EMIT missingHistoryFileChanged();
}
