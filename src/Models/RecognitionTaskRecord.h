#pragma once

#include "Models/RecognitionBackend.h"
#include "Models/StorageSettings.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The small record of a recognition task that waits on a remote side (a cloud
// task or a Doubao task), kept in the video's data folder so the task can be
// found again after the application was closed. Schema "kadrel.recognition-task/2".
struct RecognitionTaskRecord {
    static inline const QString schema = QStringLiteral("kadrel.recognition-task/2");

    RecognitionBackend backend = RecognitionBackend::cloud;
    QString taskId;                  // never empty after reading
    std::optional<QString> objectKey; // Doubao: the uploaded audio object
    QString videoPath;
    QDateTime createdAt;
    qint64 stage = 2;
    std::optional<qint64> estimatePoints;
    std::optional<QDateTime> lastSnapshotAt;
    // Doubao: the object-storage settings the upload used, so a resumption
    // deletes the object from the same bucket. Written without its secrets
    // (they stay in the credential store); read back with empty secrets.
    std::optional<StorageSettings> storage;

    // Throws JsonFields::ReadError: "unsupported recognition task backend" for
    // a backend other than cloud or doubao, "empty recognition task id", a
    // wrong JSON type, or a date that is not an internet date-time with whole seconds.
    static RecognitionTaskRecord fromJson(const nlohmann::json &j);
    nlohmann::json toJson() const;

    bool operator==(const RecognitionTaskRecord &) const = default;
};
