#pragma once

#include "Models/Cloud/CloudBillingReason.h"
#include "Models/Cloud/CloudStage.h"
#include "Models/Cloud/CloudTaskRecords.h"
#include "Models/Cloud/CloudTaskStatus.h"
#include "Models/SubtitleCancelBillingTier.h"
#include "Models/SubtitleRecognitionStage.h"

#include <QList>

#include <optional>

// The state of the current cloud task as the interface shows it.
struct SubtitleCloudState {
    SubtitleRecognitionStage stage = SubtitleRecognitionStage::submitting;
    std::optional<CloudTaskStatus> status;
    std::optional<double> progress;
    std::optional<qint64> estimatedRemainingMs;
    std::optional<qint64> frozenPoints;
    bool progressEstimated = false;
    std::optional<CloudStage> currentStep;
    QList<CloudTaskStep> steps;
    CloudBillingReason billingReason = CloudBillingReason::none;

    // Points are held for the task (false without a status).
    bool isFrozen() const { return status && CloudTaskStatusRules::isFrozen(*status); }
    // What cancelling costs now (free without a status).
    SubtitleCancelBillingTier cancelBillingTier() const
    {
        return status ? CloudTaskStatusRules::cancelBillingTier(*status) : SubtitleCancelBillingTier::free;
    }

    bool operator==(const SubtitleCloudState &) const = default;
};
