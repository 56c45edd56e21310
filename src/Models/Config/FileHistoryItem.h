#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

// One recent file. Identity is the path.
struct FileHistoryItem {
    QString filePath;
    QString fileName;
    QDateTime timestamp; // when the file was last opened

    const QString &id() const { return filePath; }

    friend bool operator==(const FileHistoryItem &, const FileHistoryItem &) = default;
};

// All three keys required; "timestamp" is ISO 8601 with whole seconds and a
// zone ("2025-03-01T08:15:30Z"), written in UTC.
void to_json(nlohmann::json &j, const FileHistoryItem &item);
void from_json(const nlohmann::json &j, FileHistoryItem &item);
