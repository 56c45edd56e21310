/*
 * Reads, writes and deletes the JSON record of a video's recognition task, at a path derived from
 * the video's own. record() and save() are the two halves, and touch() chains them: it reads the
 * record, changes it in memory and writes it back whole. One clock, which a caller can replace,
 * supplies both the time handed to decoding and the snapshot time.
 */
#include "Services/Recognition/RecognitionTaskRepository.h"

#include "Foundation/AppLog.h"
#include "Foundation/FolderCreation.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Services/ProjectRepository.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

RecognitionTaskRepository::RecognitionTaskRepository(Clock clock) : m_clock(std::move(clock)) {}

QDateTime RecognitionTaskRepository::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QString RecognitionTaskRepository::filePath(const QString &videoPath)
{
    return ProjectRepository::dataDirectory(videoPath) + QStringLiteral("/recognition-task.json");
}

std::optional<RecognitionTaskRecord> RecognitionTaskRepository::record(const QString &videoPath) const
{
    QFile file(filePath(videoPath));
    // A file that cannot be opened gives no record and no log line; only content that fails to
    // parse or decode is logged.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    try {
        return RecognitionTaskRecord::fromJson(JsonInput::parse(bytes), now());
    } catch (const nlohmann::json::exception &error) {
        qCWarning(AppLog::cloud, "读取识别任务记录失败: %s", error.what());
    }
    return std::nullopt;
}

std::optional<QString> RecognitionTaskRepository::save(const RecognitionTaskRecord &record, const QString &videoPath) const
{
    const QString path = filePath(videoPath);
    QString failure;
    const QString folder = QFileInfo(path).absolutePath();
    // create() answers a reason on failure and nothing on success, so the write is tried only once
    // the folder is there. Both kinds of failure meet at the log line below.
    if (const auto reason = FolderCreation::create(folder)) {
        failure = folder + QStringLiteral(": ") + *reason;
    } else {
        try {
            JsonFileWriter::Options options;
            options.ownFolder = true;
            JsonFileWriter::write(path, record.toJson(), options);
            return std::nullopt;
        } catch (const JsonWriteError &error) {
            failure = error.message();
        }
    }
    qCWarning(AppLog::cloud, "写入识别任务记录失败: %s", qPrintable(failure));
    return failure;
}

void RecognitionTaskRepository::clear(const QString &videoPath) const
{
    // Removing a file that does not exist merely returns false, so clearing twice does no more
    // than clearing once.
    QFile::remove(filePath(videoPath));
}

void RecognitionTaskRepository::touch(const QString &videoPath, qint64 stage, std::optional<qint64> estimatePoints) const
{
    std::optional<RecognitionTaskRecord> stored = record(videoPath);
    if (!stored)
        return;
    stored->stage = stage;
    stored->lastSnapshotAt = now();
    if (estimatePoints)
        stored->estimatePoints = estimatePoints;
    (void)save(*stored, videoPath);
}
