#include "Services/ProjectRepository.h"

#include <QDir>

#include <nlohmann/json.hpp>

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
    return folder + kDataFolderName + QLatin1Char('/') + baseNameOf(fileName);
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

namespace {

// Far above any real project (a few hundred kilobytes for thousands of cut
// points); anything larger is not a project file of ours.
constexpr qint64 kMaxProjectFileBytes = qint64(64) * 1024 * 1024;

} // namespace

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
    const QString path = projectFilePath(videoPath);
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
