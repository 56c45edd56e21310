#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The video a subtitle document belongs to.
struct SubtitleVideoRef {
    QString path;
    std::optional<qint64> durationMs;
    std::optional<qint64> sizeBytes;
    std::optional<QDateTime> modifiedAt;

    // The reference of the file at `path` as it is now: its size and modification
    // time from the file system, each none when it cannot be read.
    static SubtitleVideoRef ofFile(const QString &path, std::optional<qint64> durationMs);

    bool operator==(const SubtitleVideoRef &) const = default;
};
