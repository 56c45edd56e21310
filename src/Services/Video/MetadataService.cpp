/*
 * Runs ffprobe on a source video and turns its output into sidecar files: a snapshot built by
 * MetadataSnapshotBuilder, and the stream list as raw bytes. Each save takes a turn in the queue,
 * awaits ffprobe, checks the token once more and hands the output to a static write function.
 * Those write functions use neither the queue nor the tools, so a caller that already holds
 * ffprobe's output can go straight to them. Failures of ffprobe, of decoding and of writing are
 * turned into KadrelError on the way out.
 */
#include "Services/Video/MetadataService.h"

#include "Foundation/AppLog.h"
#include "Foundation/JsonFileWriter.h"
#include "Localization/L10nKeys/Reason.h"
#include "Services/FFprobeCall.h"
#include "Services/Video/MetadataSnapshotBuilder.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace {

// The path goes last, as ffprobe's input. `streamReport` passes it absolute, so a file name that
// begins with a dash is not taken for an option.
QStringList streamArguments(const QString &videoPath)
{
    return {QStringLiteral("-v"),   QStringLiteral("error"),         QStringLiteral("-print_format"),
            QStringLiteral("json"), QStringLiteral("-show_streams"), videoPath};
}

// Returns quietly when the folder is there already; otherwise it creates it with its missing
// parents, or throws.
void makeDirectory(const QString &directory)
{
    if (QFileInfo(directory).isDir())
        return;
    // A successful call need not reset errno, so a value left by earlier work would be reported as
    // the cause of this failure. With 0 set first, a 0 afterwards means the system gave no reason,
    // and the message names the folder instead.
    errno = 0;
    if (!QDir().mkpath(directory) || !QFileInfo(directory).isDir()) {
        const int error = errno;
        throw KadrelError::fileIOFailed(error ? QString::fromLocal8Bit(std::strerror(error))
                                              : QStringLiteral("cannot create %1").arg(directory));
    }
}

void logSnapshotSaved(const QString &path)
{
    qCInfo(AppLog::metadata).noquote() << "已保存原生元数据快照:" << path;
}

void logStreamsSaved(const QString &path)
{
    qCInfo(AppLog::ffprobe).noquote() << "已保存流元数据:" << path;
}

QString exifSuffix()
{
    return QStringLiteral("-exif.json");
}

QString formatSuffix()
{
    return QStringLiteral("-format.json");
}

// The snapshots are what ffprobe reads of the source, made again by the next
// export; they are written after the outputs, and a flush to the disk would
// first wait for every output the run has written.
JsonFileWriter::Options snapshotWriting()
{
    JsonFileWriter::Options options;
    options.flushToDisk = false;
    return options;
}

} // namespace

MetadataService::MetadataService(ToolLocator toolLocator) : MetadataService(std::move(toolLocator), Options{}) {}

MetadataService::MetadataService(ToolLocator toolLocator, Options options)
    : m_toolLocator(std::move(toolLocator)), m_options(options)
{
}

// The directory of the video plays no part in the result: only its file name is used, joined to
// `directory`.
QString MetadataService::sidecarPath(const QString &videoPath, const QString &directory, const QString &suffix)
{
    const QString fileName = QFileInfo(videoPath).fileName();
    // Only the last dot counts: "clip.final.mov" gives "clip.final". A dot at position 0 belongs
    // to the name, so ".mov" stays whole, as does a name with no dot (-1).
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    return QDir(directory).filePath(base + suffix);
}

// Both kinds of report go through here and share the time limit. `makeError` lets each caller
// choose which KadrelError a failed run becomes.
QCoro::Task<QByteArray> MetadataService::runProcess(QStringList arguments,
                                                    std::function<KadrelError(const QString &)> makeError,
                                                    CancellationToken token) const
{
    return FFprobeCall::standardOutput(
        m_toolLocator,
        {std::move(arguments), m_options.probeTimeout, L10nKeys::Reason::exitCode, std::move(makeError)},
        std::move(token));
}

// The path and folder are taken by value because the coroutine suspends: references could dangle
// once the caller has moved on.
QCoro::Task<QString> MetadataService::saveOriginalMetadata(QString videoPath, QString directory,
                                                           CancellationToken token)
{
    auto waiting = m_queue.acquire(token);
    // `turn` is never read, but it must live to the end of the coroutine: it holds the place in
    // the queue through both the ffprobe run and the write.
    auto turn = co_await std::move(waiting);
    videoPath = QFileInfo(videoPath).absoluteFilePath();
    const QString fileName = QFileInfo(videoPath).fileName();

    // A source ffprobe cannot read has no snapshot: its error names the file.
    auto probing = runProcess(
        FFprobeCall::fullReportArguments(videoPath),
        [fileName](const QString &) { return KadrelError::metadataSnapshotFailed(fileName); }, token);
    const QByteArray output = co_await std::move(probing);
    // The token may be cancelled just as ffprobe finishes. Checking here, before anything is
    // written, means such a save leaves neither folder nor file.
    token.throwIfCancelled();
    co_return writeOriginalMetadata(videoPath, directory, output);
}

QString MetadataService::writeOriginalMetadata(const QString &videoPath, const QString &directory,
                                               const QByteArray &fullReport)
{
    // Repeats the conversion `saveOriginalMetadata` makes, since this function can also be called
    // directly with a relative path.
    const QString source = QFileInfo(videoPath).absoluteFilePath();
    nlohmann::json snapshot;
    try {
        snapshot = MetadataSnapshotBuilder::makeSnapshot(fullReport, source);
    } catch (const MetadataSnapshotBuilder::ParseError &error) {
        throw KadrelError::metadataSnapshotFailed(QString::fromStdString(error.what()));
    } catch (const nlohmann::json::exception &error) {
        // Whatever else of ffprobe's answer fails to decode is the same failure.
        throw KadrelError::metadataSnapshotFailed(QString::fromStdString(error.what()));
    }

    // The folder is made only after the snapshot has been built, so a report that cannot be
    // decoded does not leave a new folder behind.
    makeDirectory(directory);
    const QString path = sidecarPath(source, directory, exifSuffix());
    try {
        JsonFileWriter::write(path, snapshot, snapshotWriting());
    } catch (const JsonWriteError &error) {
        throw KadrelError::fileIOFailed(error.message());
    }
    logSnapshotSaved(path);
    return path;
}

QCoro::Task<QByteArray> MetadataService::streamReport(const QString &videoPath, CancellationToken token) const
{
    // Not a coroutine: the task is FFprobeCall's, which owns copies of the tools,
    // the arguments and the token.
    return runProcess(streamArguments(QFileInfo(videoPath).absoluteFilePath()),
                      [](const QString &text) { return KadrelError::ffprobeFailed(text); }, std::move(token));
}

// The report is not parsed or checked here; whatever bytes the caller passes are what gets
// written.
QString MetadataService::writeStreamMetadata(const QString &videoPath, const QString &directory,
                                             const QByteArray &streamReport)
{
    makeDirectory(directory);
    const QString path = sidecarPath(QFileInfo(videoPath).absoluteFilePath(), directory, formatSuffix());
    try {
        // ffprobe's own bytes, unchanged; written whole so a reader never sees half a file.
        JsonFileWriter::writeBytes(path, streamReport, snapshotWriting());
    } catch (const JsonWriteError &error) {
        throw KadrelError::fileIOFailed(error.message());
    }
    logStreamsSaved(path);
    return path;
}

QCoro::Task<QString> MetadataService::saveStreamMetadata(QString videoPath, QString directory, CancellationToken token)
{
    auto waiting = m_queue.acquire(token);
    auto turn = co_await std::move(waiting);
    // `streamReport` takes no turn of its own. It can therefore be called while this save holds
    // one; if it queued as well, it would wait for the turn that is waiting for it.
    auto reading = streamReport(videoPath, token);
    const QByteArray output = co_await std::move(reading);
    token.throwIfCancelled();
    co_return writeStreamMetadata(videoPath, directory, output);
}
