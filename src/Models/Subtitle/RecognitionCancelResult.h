#pragma once

#include "Models/SubtitleCancelBillingTier.h"

#include <QtGlobal>

// How a cancelled recognition ended, with the points a cloud cancel settled.
struct RecognitionCancelResult {
    enum class Outcome { final, cancelling, alreadySucceeded, alreadyFailed, alreadyExpired, unknown };

    Outcome outcome = Outcome::final;
    SubtitleCancelBillingTier tier = SubtitleCancelBillingTier::free;
    qint64 frozenPoints = 0;
    qint64 chargedPoints = 0;
    qint64 refundedPoints = 0;

    friend bool operator==(const RecognitionCancelResult &, const RecognitionCancelResult &) = default;
};
