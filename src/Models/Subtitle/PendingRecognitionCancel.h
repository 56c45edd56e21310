#pragma once

#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/RecognitionCancelPlanner.h"
#include "Models/SubtitleCancelBillingTier.h"

#include <QString>
#include <QUuid>

#include <optional>

// A cancel waiting for the user's confirmation, with the figures of the
// moment it was asked for. New id for every request.
struct PendingRecognitionCancel {
    QUuid id;
    RecognitionCancelPlanner::Trigger trigger = RecognitionCancelPlanner::Trigger::userCancel;
    RecognitionBackend backend = RecognitionBackend::doubao;
    SubtitleCancelBillingTier tier = SubtitleCancelBillingTier::free;
    std::optional<qint64> frozenPoints;
    // cloudBilling or remoteInterrupt; never none in a stored request.
    RecognitionCancelPlanner::ConfirmKind kind = RecognitionCancelPlanner::ConfirmKind::remoteInterrupt;
    QString videoPath;

    friend bool operator==(const PendingRecognitionCancel &, const PendingRecognitionCancel &) = default;
};
