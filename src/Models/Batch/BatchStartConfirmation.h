#pragma once

#include "Models/Batch/BatchStartEstimate.h"

#include <QString>

#include <optional>

// What the user must confirm before a batch starts (a cloud batch's cost and
// the one-time privacy consent).
struct BatchStartConfirmation {
    QString title;
    std::optional<QString> subtitle;
    QString confirmTitle;
    bool requiresPrivacyConsent = false;
    std::optional<BatchStartEstimate> estimate;
    int skippedCount = 0;   // selected files the run will skip
    int overLimitCount = 0; // selected files beyond the service's length limit

    friend bool operator==(const BatchStartConfirmation &, const BatchStartConfirmation &) = default;
};
