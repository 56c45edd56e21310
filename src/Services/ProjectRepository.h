#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

struct ProjectData;

// Owns the project file of each video ("kadrel-data/<base name>/project.json"
// beside the video) and is the one rule for the per-video data folder that the
// waveform cache, subtitles, recognition files and exports share.
//
// save and load run one at a time, in call order, on a worker thread; the
// awaiting caller stays on its own thread. They throw the underlying error
// (KadrelError, JsonWriteError, nlohmann::json::exception) and never wrap it.
class ProjectRepository
{
public:
    ProjectRepository();
    virtual ~ProjectRepository();
    ProjectRepository(const ProjectRepository &) = delete;
    ProjectRepository &operator=(const ProjectRepository &) = delete;

    // The data folder of the video at `videoPath`: "<folder>/kadrel-data/<file
    // name without its last extension>". Pure: touches no file and never
    // waits, so it may be called from any thread at any time. The result always
    // lies strictly inside "<folder>/kadrel-data".
    static QString dataDirectory(const QString &videoPath);

    // "<data folder>/project.json".
    static QString projectFilePath(const QString &videoPath);

    // Creates the data folder and replaces the project file atomically. The
    // file is pretty-printed with sorted keys, `"key" : value` and every "/"
    // written "\/", the form other builds of the application share.
    // Throws KadrelError (fileIOFailed) when the folder cannot be made and
    // JsonWriteError when the record cannot be encoded or written; the previous
    // project file then stays as it was.
    virtual QCoro::Task<void> save(ProjectData project, QString videoPath);

    // The stored project, or none when nothing exists at the project file path.
    // Never writes or creates anything. Throws KadrelError (fileIOFailed) when
    // the path cannot be read (a folder, a FIFO or device, no permission, over
    // 64 MiB) and a nlohmann::json::exception (JsonFields::ReadError names the
    // JSON path) when the file does not decode or nests deeper than JsonInput allows.
    virtual QCoro::Task<std::optional<ProjectData>> load(QString videoPath);

    // Writes on the calling thread after every queued operation has finished.
    // For the last save when the application ends and no event loop is left
    // to await `save`. Throws like `save`.
    void saveSynchronously(const ProjectData &project, const QString &videoPath);
    // Blocks until every queued save and load has finished.
    void waitForQueuedWork();

    // The bytes the project file holds for `project`, in the form `save` writes.
    // Throws JsonWriteError when the record cannot be encoded.
    static QByteArray encodeProjectFile(const ProjectData &project);

    // The blocking work of `save` and `load`, on whatever thread calls them.
    static void writeProjectFile(const ProjectData &project, const QString &videoPath);
    static std::optional<ProjectData> readProjectFile(const QString &videoPath);

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;
};
