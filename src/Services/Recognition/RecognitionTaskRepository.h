#pragma once

#include "Models/Subtitle/RecognitionTaskRecord.h"

#include <QString>

#include <functional>
#include <optional>

// The one task record of a video: "recognition-task.json" in the video's data
// folder. No operation throws: a missing or unusable file reads as no record
// (an unusable one is logged and left in place), a failed write is logged and
// answered with its reason, for the run to tell the user that the task cannot
// be resumed. Writes are atomic. A plain value, usable from any thread.
class RecognitionTaskRepository
{
public:
    using Clock = std::function<QDateTime()>;

    explicit RecognitionTaskRepository(Clock clock = {});

    static QString filePath(const QString &videoPath);

    std::optional<RecognitionTaskRecord> record(const QString &videoPath) const;
    // Why the record could not be written (the path and the system's reason);
    // none once it is on disk.
    [[nodiscard]] std::optional<QString> save(const RecognitionTaskRecord &record, const QString &videoPath) const;
    void clear(const QString &videoPath) const;
    // Sets the stored record's stage and last-snapshot time (now); an estimate,
    // when given, replaces the stored one. Never creates a record. A failed
    // write is only logged: the record before it stays whole and still resumes.
    void touch(const QString &videoPath, qint64 stage, std::optional<qint64> estimatePoints = std::nullopt) const;

    QDateTime now() const;

private:
    Clock m_clock;
};
