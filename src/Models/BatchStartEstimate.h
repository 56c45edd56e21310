#pragma once

#include <QtGlobal>

#include <optional>

// The cost estimate of a cloud batch, shown before it starts.
struct BatchStartEstimate {
    int fileCount = 0;       // files that would be billed
    qint64 durationMs = 0;   // their total length
    qint64 billedMinutes = 0;
    std::optional<qint64> points;          // absent without a known price
    std::optional<qint64> pointsPerMinute; // price per billed minute
    std::optional<qint64> availablePoints; // on the account

    friend bool operator==(const BatchStartEstimate &, const BatchStartEstimate &) = default;
};
