#include "Stores/Segment/ProjectPersistence.h"

#include "Foundation/AppLog.h"
#include "Models/KadrelError.h"
#include "Models/Segment/SegmentGroupSetting.h"
#include "Services/ProjectRepository.h"
#include "Stores/QtSaveDelayTimer.h"
#include "Stores/Segment/SegmentListLayout.h"
#include "Stores/Segment/SegmentLocator.h"
#include "Stores/Segment/SegmentNaming.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

QString errorDescription(const std::exception &error)
{
    if (const auto *kadrel = dynamic_cast<const KadrelError *>(&error))
        return kadrel->message();
    return QString::fromUtf8(error.what());
}

} // namespace

ProjectPersistence::ProjectPersistence(std::shared_ptr<ProjectRepository> repository,
                                       std::chrono::milliseconds saveDelay, Hooks hooks)
    : m_repository(std::move(repository)),
      m_saveDelay(saveDelay),
      m_hooks(std::move(hooks)),
      m_saveTimer(std::make_unique<QtSaveDelayTimer>())
{
    connect(&m_notOnDisk, &PendingEditsSignal::changed, this, [this] {
        if (m_holdingUnsavedChanged)
            m_unsavedChangedHeld = true;
        else if (m_hooks.unsavedChanged)
            m_hooks.unsavedChanged();
    });
}

void ProjectPersistence::setSaveDelayTimer(std::unique_ptr<SaveDelayTimer> timer)
{
    m_saveTimer->stop();
    m_saveTimer = timer ? std::move(timer) : std::make_unique<QtSaveDelayTimer>();
    if (!m_pendingSavePath.isEmpty())
        armSaveTimer(m_pendingSavePath);
}

void ProjectPersistence::scheduleSave()
{
    const QString path = m_hooks.videoPath();
    if (path.isEmpty())
        return;
    if (!m_pendingSavePath.isEmpty() && m_pendingSavePath != path) {
        // Still pending for another video: that state is written, not dropped.
        flushPendingSave();
    }
    m_pendingSavePath = path;
    armSaveTimer(path);
}

void ProjectPersistence::scheduleSaveKeepingDelay()
{
    if (!m_pendingSavePath.isEmpty() && m_pendingSavePath == m_hooks.videoPath())
        return;
    scheduleSave();
}

void ProjectPersistence::armSaveTimer(const QString &path)
{
    m_saveTimer->start(m_saveDelay, [this, path] {
        if (m_pendingSavePath != path)
            return;
        m_pendingSavePath.clear();
        if (m_hooks.videoPath() != path)
            return;
        startSave(path);
    });
}

void ProjectPersistence::saveNow()
{
    const QString path = m_hooks.videoPath();
    if (path.isEmpty())
        return;
    startSave(path);
}

void ProjectPersistence::flushPendingSave()
{
    if (m_pendingSavePath.isEmpty())
        return;
    const QString path = m_pendingSavePath;
    m_pendingSavePath.clear();
    m_saveTimer->stop();
    startSave(path);
}

void ProjectPersistence::writePendingSynchronously()
{
    // No event loop may be left to await an asynchronous save now, so the
    // last edits are written here, after any save still queued; so is what a
    // save under way or a failed one had not put on disk. A reader that comes
    // next (another instance, a test) finds the edits.
    writeSynchronously(false);
}

bool ProjectPersistence::saveAllNow()
{
    return writeSynchronously(true);
}

bool ProjectPersistence::writeSynchronously(bool report)
{
    const QString pending = m_pendingSavePath;
    QStringList paths = m_notOnDisk.keys();
    if (!pending.isEmpty() && !paths.contains(pending))
        paths.append(pending);
    m_pendingSavePath.clear();
    m_saveTimer->stop();
    if (!m_repository)
        return failedSaves().isEmpty();
    if (paths.isEmpty()) {
        // Nothing of ours to write; what is queued (a load) ends first.
        m_repository->waitForQueuedWork();
        return true;
    }
    const QString open = m_hooks.videoPath();
    for (const QString &path : std::as_const(paths)) {
        // A project that failed to load is never written over.
        if (isSaveBlocked(path))
            continue;
        // The store holds the open video's edits (and those of a delayed
        // save, which is always the open video's); another video's are the
        // record last handed to a write.
        ProjectData record = path == open || path == pending || !m_notOnDisk.entry(path)
                                 ? m_hooks.buildRecord(path)
                                 : m_notOnDisk.entry(path)->record;
        const quint64 sequence = m_notOnDisk.begin(path, record);
        std::optional<QString> failure;
        try {
            m_repository->saveSynchronously(record, path);
        } catch (const std::exception &error) {
            failure = errorDescription(error);
        }
        finishWrite(path, sequence, failure, report);
    }
    return failedSaves().isEmpty();
}

QList<ProjectPersistence::FailedSave> ProjectPersistence::failedSaves() const
{
    QList<FailedSave> out;
    for (const auto &entry : m_notOnDisk.failed()) {
        ProjectPersistenceErrorInfo info;
        info.message = *entry.failure;
        info.projectURL = ProjectRepository::projectFilePath(entry.key);
        out.append(FailedSave{entry.key, info});
    }
    return out;
}

void ProjectPersistence::retry()
{
    const QString open = m_hooks.videoPath();
    const QList<FailedSave> failed = failedSaves();
    if (failed.isEmpty()) {
        saveNow();
        return;
    }
    for (const FailedSave &save : failed) {
        if (save.videoPath == open)
            startSave(open);
        else
            startSave(save.videoPath, m_notOnDisk.entry(save.videoPath)->record);
    }
}

std::optional<ProjectData> ProjectPersistence::unsavedRecord(const QString &videoPath) const
{
    const auto *entry = m_notOnDisk.entry(videoPath);
    if (!entry || !entry->failure)
        return std::nullopt;
    // The store holds the open video's edits, newer than the record that failed.
    return videoPath == m_hooks.videoPath() ? m_hooks.buildRecord(videoPath) : entry->record;
}

void ProjectPersistence::discardFailed()
{
    for (const QString &videoPath : m_notOnDisk.discardFailed())
        qCWarning(AppLog::cutPoint).noquote() << "unsaved edits given up:" << videoPath;
}

void ProjectPersistence::reset()
{
    // The edits of the video being left are written now rather than dropped.
    flushPendingSave();
    m_saveTimer->stop();
    ++m_loadGeneration;
    m_saveBlockedPath.clear();
}

bool ProjectPersistence::isSaveBlocked(const QString &videoPath) const
{
    return !m_saveBlockedPath.isEmpty() && m_saveBlockedPath == videoPath;
}

void ProjectPersistence::startSave(const QString &videoPath)
{
    if (!m_repository || videoPath.isEmpty())
        return;
    if (isSaveBlocked(videoPath)) {
        qCWarning(AppLog::cutPoint).noquote() << "saveProject skipped: the project file was not loaded:" << videoPath;
        return;
    }
    // The record holds the state of this moment; edits made while it is being
    // written go into the next scheduled save.
    startSave(videoPath, m_hooks.buildRecord(videoPath));
}

void ProjectPersistence::startSave(const QString &videoPath, ProjectData record)
{
    if (!m_repository || videoPath.isEmpty() || isSaveBlocked(videoPath))
        return;
    // Kept until the write is known to be on disk: a failure leaves it
    // pending, for a retry or the quit.
    const quint64 sequence = m_notOnDisk.begin(videoPath, record);
    // The task runs on by itself; it reports back through the store if the
    // store still exists when the write ends.
    QCoro::Task<void> detached = saveRecord(std::move(record), videoPath, sequence);
    Q_UNUSED(detached);
}

QCoro::Task<void> ProjectPersistence::saveRecord(ProjectData record, QString videoPath, quint64 sequence)
{
    const QPointer<ProjectPersistence> self(this);
    const std::shared_ptr<ProjectRepository> repository = m_repository;
    std::optional<QString> failure;
    try {
        auto saving = repository->save(std::move(record), videoPath);
        co_await std::move(saving);
    } catch (const std::exception &error) {
        failure = errorDescription(error);
    }
    if (!self)
        co_return;
    finishWrite(videoPath, sequence, failure, true);
}

void ProjectPersistence::finishWrite(const QString &videoPath, quint64 sequence, std::optional<QString> failure,
                                     bool report)
{
    // A newer write of the video is under way or done: its outcome counts.
    m_holdingUnsavedChanged = true;
    const bool counts = m_notOnDisk.finish(videoPath, sequence, failure);
    m_holdingUnsavedChanged = false;
    const bool unsavedChanged = std::exchange(m_unsavedChangedHeld, false);
    if (!counts)
        return;
    if (!failure) {
        if (report)
            m_hooks.saveFinished(std::nullopt);
    } else {
        ProjectPersistenceErrorInfo info;
        info.message = *failure;
        info.projectURL = ProjectRepository::projectFilePath(videoPath);
        qCCritical(AppLog::cutPoint).noquote() << "saveProject 失败:" << *failure;
        if (report)
            m_hooks.saveFinished(info);
    }
    if (unsavedChanged && m_hooks.unsavedChanged)
        m_hooks.unsavedChanged();
}

QCoro::Task<ProjectPersistence::Loaded> ProjectPersistence::load()
{
    const QString path = m_hooks.videoPath();
    if (!m_repository || path.isEmpty())
        co_return Loaded{ProjectLoadResult::noFile(), std::nullopt, false};
    const QString projectPath = ProjectRepository::projectFilePath(path);
    const quint64 generation = ++m_loadGeneration;
    const QPointer<ProjectPersistence> self(this);
    const std::shared_ptr<ProjectRepository> repository = m_repository;
    // Until the stored project is adopted, nothing may be written over it.
    m_saveBlockedPath = path;

    std::optional<ProjectData> loaded;
    std::optional<QString> failure;
    try {
        auto loading = repository->load(path);
        loaded = co_await std::move(loading);
    } catch (const std::exception &error) {
        failure = errorDescription(error);
    }
    if (!self)
        co_return Loaded{ProjectLoadResult::superseded(), std::nullopt, false};
    if (generation != m_loadGeneration) {
        // Another video was opened (or this one reset) while reading: the
        // result belongs to nobody now.
        qCInfo(AppLog::cutPoint).noquote() << "loadProject: result dropped, the open video changed:" << path;
        co_return Loaded{ProjectLoadResult::superseded(), std::nullopt, false};
    }
    if (failure) {
        qCCritical(AppLog::cutPoint).noquote() << "loadProject 失败:" << *failure;
        ProjectPersistenceErrorInfo info;
        info.message = *failure;
        info.projectURL = projectPath;
        co_return Loaded{ProjectLoadResult::failed(info), std::nullopt, false};
    }
    m_saveBlockedPath.clear();
    if (!loaded)
        co_return Loaded{ProjectLoadResult::noFile(), std::nullopt, false};
    const bool cleaned = repair(*loaded);
    co_return Loaded{ProjectLoadResult::loaded(), std::move(loaded), cleaned};
}

bool ProjectPersistence::repair(ProjectData &r)
{
    QList<double> &cuts = r.cutPoints;
    QList<SegmentProperties> &segments = r.segments;
    if (segments.isEmpty())
        segments.append(SegmentProperties(0));

    // Repair a file whose lists do not fit together, keeping what can be kept:
    // left as it is, the first edit would rebuild every segment as a default
    // and wipe all names, groups and marks.
    if (!SegmentLocator::isSorted(cuts)) {
        qCWarning(AppLog::cutPoint).noquote() << "loadProject: cut points were not in order; sorted";
        std::sort(cuts.begin(), cuts.end());
    }
    const qsizetype expected = cuts.size() + 1;
    if (segments.size() > expected) {
        qCWarning(AppLog::cutPoint).noquote()
            << QStringLiteral("loadProject: %1 segments for %2 cut points; dropped the last %3")
                   .arg(segments.size())
                   .arg(cuts.size())
                   .arg(segments.size() - expected);
        segments.resize(expected);
    } else if (segments.size() < expected) {
        qCWarning(AppLog::cutPoint).noquote()
            << QStringLiteral("loadProject: %1 segments for %2 cut points; added %3 default segments")
                   .arg(segments.size())
                   .arg(cuts.size())
                   .arg(expected - segments.size());
        while (segments.size() < expected)
            segments.append(SegmentProperties(segments.size()));
    }
    SegmentListLayout::renumber(segments);

    for (SegmentProperties &segment : segments) {
        if (segment.groupId && !SegmentGroupSetting::isValidLetter(segment.groupId))
            segment.groupId.reset();
    }
    bool cleaned = false;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        SegmentProperties &segment = segments[i];
        if (segment.name && *segment.name == SegmentNaming::defaultName(r.segmentPrefix, int(i))) {
            segment.name.reset();
            cleaned = true;
        }
        if (segment.exportSettings && ExportTypes::isStreamOrSpecialExport(segment.exportSettings->type)) {
            SegmentExportSettings &s = *segment.exportSettings;
            if (s.presetId || s.unrecognizedPresetId || s.presetNameSnapshot) {
                s.presetId.reset();
                s.unrecognizedPresetId.reset();
                s.presetNameSnapshot.reset();
                cleaned = true;
            }
        }
    }
    return cleaned;
}
