#pragma once

#include "Models/RecognitionBackend.h"
#include "Models/SubtitleCancelBillingTier.h"

#include <QtGlobal>

#include <optional>

// The billing situation of the running batch work at the moment a cancel is
// asked for.
struct BatchCancelContext {
    RecognitionBackend backend = RecognitionBackend::cloud;
    SubtitleCancelBillingTier tier = SubtitleCancelBillingTier::free;
    std::optional<qint64> frozenPoints;

    friend bool operator==(const BatchCancelContext &, const BatchCancelContext &) = default;
};
