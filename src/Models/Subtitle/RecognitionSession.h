#pragma once

#include "Models/Cloud/CloudTaskStatus.h"
#include "Models/RecognitionBackend.h"
#include "Models/SubtitleCancelBillingTier.h"

#include <QString>

#include <optional>

// The running recognition as the subtitle store tracks it: its back end and
// video, and what cancelling it would cost at the cloud task's last status.
struct RecognitionSession {
    RecognitionBackend backend = RecognitionBackend::doubao;
    QString videoPath;
    // The cloud task holds frozen points at its last reported status.
    bool cloudSubmitted = false;
    SubtitleCancelBillingTier tier = SubtitleCancelBillingTier::free;
    std::optional<qint64> frozenPoints;
    std::optional<CloudTaskStatus> status;

    friend bool operator==(const RecognitionSession &, const RecognitionSession &) = default;
};
