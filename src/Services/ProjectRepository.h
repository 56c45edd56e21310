#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

struct ProjectData;

// Owns the project file of each video ("kadrel-data/<base name>/project.json"
// beside the video, see dataDirectory) and is the one rule for the per-video data folder that the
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
    // name without its last extension>", shared by the videos of that base
    // name as it always was, unless it belongs to another of them; then the
    // video's own one, "kadrel-data/<file name>" ("clip.mov"), or, when that
    // belongs to a video whose base name it is ("clip.mov.mp4"),
    // "kadrel-data/<file name> (2)", "(3)", ... The first of these that
    // belongs to this video is chosen, else the first free one. A folder
    // belongs to the video its project file names (by file name) when this
    // rule could give it that folder; one without a project, or whose project
    // names a video the rule never sends there, is free.
    // Reads the project files of those folders (bounded reads of regular
    // files, which never block) and writes nothing, so it may be called from
    // any thread at any time; the answer changes only when a project is saved
    // or removed. The result always lies strictly inside "<folder>/kadrel-data".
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
