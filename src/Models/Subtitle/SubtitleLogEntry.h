#pragma once

#include "Models/Subtitle/SubtitleLogStatus.h"
#include "Models/SubtitleRecognitionStage.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One line of a recognition run's log, its text already resolved.
struct SubtitleLogEntry {
    int step = 1;
    int totalSteps = 1;
    SubtitleLogStatus status = SubtitleLogStatus::running;
    QString message;
    QDateTime timestamp;
    std::optional<SubtitleRecognitionStage> stage;
    std::optional<double> progress;
    std::optional<qint64> estimatedRemainingMs;

    bool operator==(const SubtitleLogEntry &) const = default;
};
