#pragma once

#include "Models/Cloud/CloudTaskRecords.h"
#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/RecognitionCancelResult.h"

#include <optional>

// Decides what a cancel must ask the user first and what to show before and
// after the remote side answers. Pure functions.
namespace RecognitionCancelPlanner {

// What asked for the cancel; the dialogs word it, the plan does not change.
enum class Trigger { userCancel, switchVideo, closeVideo, quitApp, batchCancel, batchClose };

enum class ConfirmKind {
    none,            // cancel at once
    cloudBilling,    // a submitted cloud task: cancelling may cost points
    remoteInterrupt, // a Doubao task: abandoned remotely, there is no cancel call
};

struct State {
    RecognitionBackend backend = RecognitionBackend::doubao;
    bool running = false;
    bool cloudSubmitted = false;
    SubtitleCancelBillingTier tier = SubtitleCancelBillingTier::free;
    std::optional<qint64> frozenPoints;
};

struct Plan {
    ConfirmKind confirm = ConfirmKind::none;
    friend bool operator==(const Plan &, const Plan &) = default;
};

Plan plan(const State &state, Trigger trigger);
// Shown while the remote cancel is under way.
RecognitionCancelResult placeholder(RecognitionBackend backend, SubtitleCancelBillingTier tier,
                                    std::optional<qint64> frozenPoints);
// A cancel that asks no server.
RecognitionCancelResult localResult(RecognitionBackend backend);
// The settled result of a cloud cancel from the service's answer, with the
// tier and frozen points the run held when it was cancelled.
RecognitionCancelResult result(const CloudCancelResponse &response, SubtitleCancelBillingTier tier,
                               std::optional<qint64> frozenPoints);

} // namespace RecognitionCancelPlanner
