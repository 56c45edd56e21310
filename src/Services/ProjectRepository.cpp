#include "Services/ProjectRepository.h"

#include "Foundation/BoundedFileRead.h"
#include "Foundation/JsonInput.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace {

const QString kDataFolderName = QStringLiteral("kadrel-data");

// The video's file name without its last extension; a name without an
// extension (or a hidden file such as ".mp4") is used whole.
QString baseNameOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString base = dot > 0 ? fileName.left(dot) : fileName;
    // "..mp4" would give "." and "...mp4" would give "..": such a folder name
    // would point at "kadrel-data" itself or at the video's own folder, so the
    // whole file name is used instead.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = fileName;
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("_");
    return base;
}

// Far above any real project (a few hundred kilobytes for thousands of cut
// points); anything larger is not a project file of ours.
constexpr qint64 kMaxProjectFileBytes = qint64(64) * 1024 * 1024;

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.mid(slash + 1) : path;
}

// The file name of the video the project in `folder` was saved for; none when
// the folder holds no project, or one that cannot be read or names no video.
// Only the name counts: a folder moved with its videos, or reached through
// another mount, still belongs to the video of that name.
std::optional<QString> ownerOf(const QString &folder)
{
    const QString path = folder + QStringLiteral("/project.json");
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const BoundedFileRead read = BoundedFileRead::read(path, kMaxProjectFileBytes);
    if (!read.ok())
        return std::nullopt;
    const nlohmann::json json = JsonInput::parseOrDiscarded(read.data);
    if (!json.is_object())
        return std::nullopt;
    const auto video = json.find("videoPath");
    if (video == json.end() || !video->is_string())
        return std::nullopt;
    const QString name = lastComponent(QString::fromStdString(video->get<std::string>()));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// Whether the video `owner` is one this rule gives the folder `name`: the
// shared folder of its base name or one of its own. A project that names a
// video of another name (a video renamed with its folder, a folder copied by
// hand) says nothing about the videos that share the folder's name, and keeps
// opening for them as it always did.
bool canOwn(const QString &owner, const QString &name)
{
    if (name == baseNameOf(owner) || name == owner)
        return true;
    const QString numbered = owner + QStringLiteral(" (");
    if (!name.startsWith(numbered) || !name.endsWith(QLatin1Char(')')))
        return false;
    bool number = false;
    name.mid(numbered.size(), name.size() - numbered.size() - 1).toInt(&number);
    return number;
}

} // namespace

QString ProjectRepository::dataDirectory(const QString &videoPath)
{
    QString path = videoPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString fileName = slash >= 0 ? path.mid(slash + 1) : path;
    QString folder = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QStringLiteral("."));
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString data = folder + kDataFolderName + QLatin1Char('/');

    // The shared folder of the base name first, then the video's own ones,
    // up to the first that does not exist yet. The video's name is never "."
    // or ".." here: those have no file name of their own.
    QStringList candidates{data + baseNameOf(fileName)};
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return candidates.first();
    for (int n = 1;; ++n) {
        const QString own = data + (n == 1 ? fileName : QStringLiteral("%1 (%2)").arg(fileName).arg(n));
        candidates.append(own);
        if (!QFileInfo(own).isDir())
            break;
    }
    std::optional<QString> firstFree;
    for (const QString &candidate : std::as_const(candidates)) {
        const std::optional<QString> owner = ownerOf(candidate);
        if (owner == fileName)
            return candidate;
        if ((!owner || !canOwn(*owner, lastComponent(candidate))) && !firstFree)
            firstFree = candidate;
    }
    // The last candidate does not exist, so one is always free.
    return firstFree.value_or(candidates.last());
}

QString ProjectRepository::projectFilePath(const QString &videoPath)
{
    return dataDirectory(videoPath) + QStringLiteral("/project.json");
}

#include <QThreadPool>

// One worker thread: saves and loads run one at a time, in the order of the calls.
struct ProjectRepository::Queue {
    QThreadPool pool;
    Queue()
    {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
    }
};

ProjectRepository::ProjectRepository()
    : m_queue(std::make_shared<Queue>())
{
}

ProjectRepository::~ProjectRepository() = default;

#include "Foundation/AppLog.h"
#include "Foundation/BoundedFileRead.h"
#include "Foundation/FolderCreation.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Models/KadrelError.h"
#include "Models/Segment/ProjectData.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent>

#include <exception>

QByteArray ProjectRepository::encodeProjectFile(const ProjectData &project)
{
    return JsonFileWriter::encode(project.toJson(), JsonFileWriter::Layout::spacedColonsEscapedSlashes);
}

void ProjectRepository::writeProjectFile(const ProjectData &project, const QString &videoPath)
{
    const QString folder = dataDirectory(videoPath);
    // The system's reason goes with it: a read-only disk, a full one, a file in the way.
    if (const std::optional<QString> failure = FolderCreation::create(folder))
        throw KadrelError::fileIOFailed(QStringLiteral("cannot create the folder %1: %2").arg(folder, *failure));
    // The folder chosen above, not worked out again: the file goes where the folder was made.
    const QString path = folder + QStringLiteral("/project.json");
    JsonFileWriter::Options options;
    options.layout = JsonFileWriter::Layout::spacedColonsEscapedSlashes;
    options.ownFolder = true;
    JsonFileWriter::write(path, project.toJson(), options);
    qCInfo(AppLog::repository).noquote() << "已保存项目数据:" << path;
}

std::optional<ProjectData> ProjectRepository::readProjectFile(const QString &videoPath)
{
    const QString path = projectFilePath(videoPath);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (info.isDir())
        throw KadrelError::fileIOFailed(QStringLiteral("%1 is a folder, not a file").arg(path));
    // Bounded and regular files only: a FIFO or a device in its place would
    // otherwise hold the repository's worker, and with it every later save and quitting.
    const BoundedFileRead read = BoundedFileRead::read(path, kMaxProjectFileBytes);
    if (!read.ok())
        throw KadrelError::fileIOFailed(QStringLiteral("cannot read %1: %2").arg(path, read.description()));
    const nlohmann::json json = JsonInput::parse(read.data);
    return ProjectData::fromJson(json);
}

// The futures are made in statements of their own: GCC 12 mishandles
// temporaries that live across a co_await inside one expression.
QCoro::Task<void> ProjectRepository::save(ProjectData project, QString videoPath)
{
    const std::shared_ptr<Queue> queue = m_queue;
    auto work = [project = std::move(project), videoPath]() -> std::exception_ptr {
        try {
            writeProjectFile(project, videoPath);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    };
    QFuture<std::exception_ptr> future = QtConcurrent::run(&queue->pool, std::move(work));
    const std::exception_ptr failure = co_await future;
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

struct LoadOutcome {
    std::optional<ProjectData> project;
    std::exception_ptr failure;
};

} // namespace

QCoro::Task<std::optional<ProjectData>> ProjectRepository::load(QString videoPath)
{
    const std::shared_ptr<Queue> queue = m_queue;
    auto work = [videoPath]() -> LoadOutcome {
        LoadOutcome o;
        try {
            o.project = readProjectFile(videoPath);
        } catch (...) {
            o.failure = std::current_exception();
        }
        return o;
    };
    QFuture<LoadOutcome> future = QtConcurrent::run(&queue->pool, std::move(work));
    LoadOutcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(outcome.project);
}

void ProjectRepository::saveSynchronously(const ProjectData &project, const QString &videoPath)
{
    waitForQueuedWork();
    writeProjectFile(project, videoPath);
}

void ProjectRepository::waitForQueuedWork()
{
    m_queue->pool.waitForDone();
}
