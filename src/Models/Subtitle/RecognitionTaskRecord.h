#pragma once

#include "Models/RecognitionBackend.h"
#include "Models/StorageKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The note a remote recognition leaves in the video's data folder while the
// remote side works, so the task can be found again after a restart:
// "recognition-task.json", schema "kadrel.recognition-task/2".
//
// Read leniently: a missing key or null gives its default, a value of the
// wrong JSON type or a date that is not ISO 8601 with whole seconds fails the
// record, and so do a back end other than "cloud"/"doubao" and an empty task id.
struct RecognitionTaskRecord {
    static inline const QString schemaName = QStringLiteral("kadrel.recognition-task/2");

    // Where a Doubao run put its audio, so the resumption deletes it from that
    // bucket even when the settings changed since. Never holds a credential.
    struct UploadLocation {
        StorageKind kind = StorageKind::volcengineTOS;
        QString region;
        QString bucket;
        QString endpoint; // TOS endpoint override; empty: the standard one
        friend bool operator==(const UploadLocation &, const UploadLocation &) = default;
    };

    RecognitionBackend backend = RecognitionBackend::doubao;
    QString taskId;
    std::optional<QString> objectKey;
    QString videoPath;
    QDateTime createdAt;
    qint64 stage = 2;
    std::optional<qint64> estimatePoints;
    std::optional<QDateTime> lastSnapshotAt;
    std::optional<UploadLocation> uploadLocation;

    // Throws JsonFields::ReadError (a nlohmann::json::exception) naming the key.
    static RecognitionTaskRecord fromJson(const nlohmann::json &root, const QDateTime &readingTime);
    nlohmann::json toJson() const;

    friend bool operator==(const RecognitionTaskRecord &, const RecognitionTaskRecord &) = default;
};
