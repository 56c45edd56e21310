#pragma once

#include "Models/RecognitionBackend.h"
#include "Models/SubtitleCancelBillingTier.h"

#include <QString>

#include <optional>

// What a cancel needs to know of the recognition in progress. The service
// holds it; the runs fill in the task, its tier and its stored audio as they
// learn them.
struct RecognitionActiveRun {
    RecognitionBackend backend = RecognitionBackend::doubao;
    QString apiKey;
    QString videoPath;
    std::optional<QString> taskId = std::nullopt;
    bool cloudSubmitted = false;
    SubtitleCancelBillingTier tier = SubtitleCancelBillingTier::free;
    std::optional<qint64> frozenPoints = std::nullopt;
    std::optional<QString> objectKey = std::nullopt;
    friend bool operator==(const RecognitionActiveRun &, const RecognitionActiveRun &) = default;
};
