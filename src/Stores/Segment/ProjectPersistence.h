#pragma once

#include "Models/Segment/ProjectData.h"
#include "Models/Segment/ProjectLoadResult.h"
#include "Models/Segment/ProjectPersistenceErrorInfo.h"
#include "Stores/PendingEdits.h"
#include "Stores/SaveDelayTimer.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ProjectRepository;

// Reads and writes the project file of the open video for the cut-point
// store: the delayed save after edits, the save at once, the last save when
// the store goes away, and the load with the repair of a file whose lists do
// not fit together.
//
// A project that is being loaded or failed to load is never written over, so
// a file that could not be read is not replaced by the empty state shown
// instead. A load that ends after another video was opened is dropped.
//
// Edits a save could not write (a full disk) stay pending, for their video,
// even after another video is opened: the record of a video that is no
// longer open is kept as it was last written, the open video's is rebuilt
// from the store. A retry, a later save or a quit writes them; only the
// newest write of a video reports its outcome.
class ProjectPersistence : public QObject
{
public:
    struct Hooks {
        // Path of the open video; empty when none is open.
        std::function<QString()> videoPath;
        // The record to write for that video, as the store holds it now.
        std::function<ProjectData(const QString &videoPath)> buildRecord;
        // After every write whose outcome still counts (the newest of its
        // video): none when it succeeded.
        std::function<void(std::optional<ProjectPersistenceErrorInfo>)> saveFinished;
        // After any change of what failedSaves() lists.
        std::function<void()> unsavedChanged;
    };

    // A video whose edits a save could not write: the project file, and why.
    struct FailedSave {
        QString videoPath;
        ProjectPersistenceErrorInfo error;
    };

    struct Loaded {
        ProjectLoadResult result;
        // The repaired record, for `loaded`.
        std::optional<ProjectData> record;
        // The repair changed what a save writes (default names and stray
        // preset fields dropped), so the file wants writing again.
        bool cleaned = false;
    };

    ProjectPersistence(std::shared_ptr<ProjectRepository> repository, std::chrono::milliseconds saveDelay,
                       Hooks hooks);

    void setSaveDelayTimer(std::unique_ptr<SaveDelayTimer> timer);
    bool hasPendingSave() const { return !m_pendingSavePath.isEmpty(); }

    // Restarts the delay after which the open video's project is written.
    void scheduleSave();
    // As scheduleSave, but a save already pending for the open video keeps
    // its delay: a stream of such edits (a run's outputs marked as each is
    // finished) is written within the delay of the first, not held back
    // until the last.
    void scheduleSaveKeepingDelay();
    // Writes the open video's project at once.
    void saveNow();
    // Starts writing a pending delayed save now; nothing when none is pending.
    void flushPendingSave();
    // Writes a pending delayed save before returning; for the store's end,
    // when no event loop is left to finish an asynchronous write.
    void writePendingSynchronously();

    // The videos whose edits a save could not write, oldest failure first.
    QList<FailedSave> failedSaves() const;
    // Writes the failed videos' edits again; without any failure, the open
    // video's (as saveNow).
    void retry();
    // Writes every record not known to be on disk (a delayed save, a write
    // under way, a failed one) before returning: true when all are on disk.
    bool saveAllNow();
    // The record a failed save of `videoPath` could not write, as it stands now.
    std::optional<ProjectData> unsavedRecord(const QString &videoPath) const;
    // Forgets the failed videos' edits: nothing more is written for them.
    void discardFailed();
    QCoro::Task<Loaded> load();
    // Leaves the open video: a pending save is written, a running load dropped.
    void reset();

    // Makes a loaded record consistent: cut points ascending, one segment more
    // than cut points, ids equal to positions, valid group letters. True when
    // default names or preset fields of stream exports were dropped.
    static bool repair(ProjectData &record);

private:
    void armSaveTimer(const QString &path);
    void startSave(const QString &videoPath);
    void startSave(const QString &videoPath, ProjectData record);
    QCoro::Task<void> saveRecord(ProjectData record, QString videoPath, quint64 sequence);
    // The outcome of the write `sequence` of `videoPath`; one of an older
    // write than the video's newest changes nothing.
    void finishWrite(const QString &videoPath, quint64 sequence, std::optional<QString> failure, bool report);
    // Writes the records of `paths` (or every record not on disk and the
    // pending delayed save, when `everything`) on this thread.
    bool writeSynchronously(bool report);
    bool isSaveBlocked(const QString &videoPath) const;

    std::shared_ptr<ProjectRepository> m_repository;
    std::chrono::milliseconds m_saveDelay;
    Hooks m_hooks;
    std::unique_ptr<SaveDelayTimer> m_saveTimer;
    // The video the pending delayed save belongs to; empty when none is pending.
    QString m_pendingSavePath;
    // A video whose project is being loaded or failed to load.
    QString m_saveBlockedPath;
    quint64 m_loadGeneration = 0;
    // By video path, each video's newest record handed to a write and not yet
    // known to be on disk: being written, or failed.
    PendingEdits<ProjectData> m_notOnDisk;
    // While a write's outcome is taken: the change of what failedSaves() lists
    // is told after the outcome itself (saveFinished).
    bool m_holdingUnsavedChanged = false;
    bool m_unsavedChangedHeld = false;
};
