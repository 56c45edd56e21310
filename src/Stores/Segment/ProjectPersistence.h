#pragma once

#include "Models/Segment/ProjectData.h"
#include "Models/Segment/ProjectLoadResult.h"
#include "Models/Segment/ProjectPersistenceErrorInfo.h"
#include "Stores/SaveDelayTimer.h"

#include <QCoroTask>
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
class ProjectPersistence : public QObject
{
public:
    struct Hooks {
        // Path of the open video; empty when none is open.
        std::function<QString()> videoPath;
        // The record to write for that video, as the store holds it now.
        std::function<ProjectData(const QString &videoPath)> buildRecord;
        // After every asynchronous write: none when it succeeded.
        std::function<void(std::optional<ProjectPersistenceErrorInfo>)> saveFinished;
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
    // Writes the open video's project at once.
    void saveNow();
    // Starts writing a pending delayed save now; nothing when none is pending.
    void flushPendingSave();
    // Writes a pending delayed save before returning; for the store's end,
    // when no event loop is left to finish an asynchronous write.
    void writePendingSynchronously();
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
    QCoro::Task<void> saveRecord(ProjectData record, QString videoPath);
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
};
