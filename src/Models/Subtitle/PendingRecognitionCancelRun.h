#pragma once

#include "Models/RecognitionBackend.h"
#include "Models/SubtitleCancelBillingTier.h"

#include <QString>

#include <optional>

// What the remote half of a cancel needs of the run the service already
// dropped: which service, with which key, which task and at what cost tier.
struct PendingRecognitionCancelRun {
    RecognitionBackend backend = RecognitionBackend::doubao;
    QString apiKey;
    std::optional<QString> taskId;
    QString videoPath;
    SubtitleCancelBillingTier tier = SubtitleCancelBillingTier::free;
    std::optional<qint64> frozenPoints;

    friend bool operator==(const PendingRecognitionCancelRun &, const PendingRecognitionCancelRun &) = default;
};
