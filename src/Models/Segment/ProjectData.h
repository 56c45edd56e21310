#pragma once

#include "Models/Segment/SegmentProperties.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The whole project of one video, as stored in its project file.
//
// The store keeps `segments` one longer than `cutPoints`, ids equal to
// positions and `cutPoints` ascending; reading does not check that.
struct ProjectData {
    static constexpr qint64 currentVersion = 3;

    qint64 version = currentVersion;
    QString videoPath;
    std::optional<QDateTime> videoModifiedAt;
    QString segmentPrefix;
    QList<double> cutPoints;
    QList<SegmentProperties> segments;
    QList<qint64> subtitlePointsOfInterest;
    QDateTime lastOpenedAt;

    ProjectData() = default;
    ProjectData(QString videoPath, std::optional<QDateTime> videoModifiedAt, QString segmentPrefix,
                QList<double> cutPoints, QList<SegmentProperties> segments, QList<qint64> subtitlePointsOfInterest,
                QDateTime lastOpenedAt)
        : videoPath(std::move(videoPath)), videoModifiedAt(std::move(videoModifiedAt)),
          segmentPrefix(std::move(segmentPrefix)), cutPoints(std::move(cutPoints)), segments(std::move(segments)),
          subtitlePointsOfInterest(std::move(subtitlePointsOfInterest)), lastOpenedAt(std::move(lastOpenedAt))
    {
    }

    // Throws JsonFields::ReadError (a nlohmann::json::exception) naming the
    // JSON path of what failed.
    static ProjectData fromJson(const nlohmann::json &json);
    nlohmann::json toJson() const;

    // The file's date form: "2025-03-01T08:15:30Z", UTC, whole seconds.
    static std::string formatDate(const QDateTime &date);
    // Reads that form (a numeric offset instead of Z is accepted); a fraction
    // of a second or any other form throws JsonFields::ReadError.
    static QDateTime parseDate(const nlohmann::json &value);
};
