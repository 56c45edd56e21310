#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// The cost preview of one cloud recognition, shown before it starts. New id
// for every preview.
struct CloudPreflightContext {
    QUuid id;
    QString videoPath;
    // The video's duration, rounded to the nearest millisecond (halves away from zero).
    qint64 durationMs = 0;
    // Whole minutes rounded up times the rate; none without a usable price list.
    std::optional<qint64> estimatePoints;
    std::optional<qint64> pointsPerMinute;
    std::optional<qint64> availablePoints;
    // The privacy consent is still missing: confirming the preview gives it.
    bool requiresPrivacyConsent = false;

    friend bool operator==(const CloudPreflightContext &, const CloudPreflightContext &) = default;
};
