#pragma once

#include <QtGlobal>

#include <optional>

// The cost estimate of a cloud batch, shown before it starts.
struct BatchStartEstimate {
    int fileCount = 0;       // files that would be billed
    qint64 durationMs = 0;   // their total length
    // Of fileCount, the files whose length could not be read: they are in
    // none of the figures, which are then lower than the run's cost.
    int unknownLengthCount = 0;
    qint64 billedMinutes = 0;
    std::optional<qint64> points;          // absent without a known price
    std::optional<qint64> pointsPerMinute; // price per billed minute
    std::optional<qint64> availablePoints; // on the account

    friend bool operator==(const BatchStartEstimate &, const BatchStartEstimate &) = default;
};
