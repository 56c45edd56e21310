/*
 * Maps the state of a run to the confirmation a cancel needs, and to the result shown at each
 * point of it. plan() comes first; placeholder() fills the time until the server answers, and
 * result() then turns that answer into settled figures. localResult() covers cancels that ask no
 * server. Nothing is stored between calls, so the caller passes in the tier and frozen points each
 * time.
 */
#include "Models/Subtitle/RecognitionCancelPlanner.h"

#include <algorithm>

namespace RecognitionCancelPlanner {

// Only the back end and cloudSubmitted decide. A cloud run that is not yet submitted falls through
// to none and cancels at once.
Plan plan(const State &state, Trigger)
{
    if (state.backend == RecognitionBackend::doubao)
        return {ConfirmKind::remoteInterrupt};
    if (state.backend == RecognitionBackend::cloud && state.cloudSubmitted)
        return {ConfirmKind::cloudBilling};
    return {ConfirmKind::none};
}

RecognitionCancelResult placeholder(RecognitionBackend backend, SubtitleCancelBillingTier tier,
                                    std::optional<qint64> frozenPoints)
{
    RecognitionCancelResult result;
    // Only a cloud cancel has an answer to wait for, so the others are final from the start.
    result.outcome = backend == RecognitionBackend::cloud ? RecognitionCancelResult::Outcome::cancelling
                                                          : RecognitionCancelResult::Outcome::final;
    result.tier = tier;
    result.frozenPoints = frozenPoints && *frozenPoints > 0 ? *frozenPoints : 0;
    return result;
}

RecognitionCancelResult localResult(RecognitionBackend backend)
{
    RecognitionCancelResult result;
    // Without a server answer nobody can say how a cloud task ended, hence unknown.
    result.outcome = backend == RecognitionBackend::cloud ? RecognitionCancelResult::Outcome::unknown
                                                          : RecognitionCancelResult::Outcome::final;
    return result;
}

RecognitionCancelResult result(const CloudCancelResponse &response, SubtitleCancelBillingTier tier,
                               std::optional<qint64> frozenPoints)
{
    using Outcome = RecognitionCancelResult::Outcome;
    RecognitionCancelResult settled;
    settled.tier = tier;
    const std::optional<qint64> answered = response.result ? response.result->frozenPoints : std::nullopt;
    // The run's own figure wins, even when it is 0; the answer's is used only if the run held
    // none. Negative values become 0.
    settled.frozenPoints = std::max<qint64>(frozenPoints ? *frozenPoints : answered.value_or(0), 0);
    // Stays unknown for every answer that no branch below recognises.
    settled.outcome = Outcome::unknown;
    if (response.code == 0 && response.httpStatus == 202) {
        settled.outcome = Outcome::cancelling;
    } else if (response.code == 0 && response.httpStatus == 200) {
        settled.outcome = Outcome::final;
        // A missing charge counts as 0, which refunds everything. With 120 frozen and 30 charged,
        // 90 are refunded; with 150 charged the refund stops at 0.
        const qint64 charged = response.result ? response.result->chargedPoints.value_or(0) : 0;
        settled.chargedPoints = std::max<qint64>(charged, 0);
        settled.refundedPoints = std::max<qint64>(settled.frozenPoints - settled.chargedPoints, 0);
    } else if (response.code == 40901 && response.result) {
        // The task had ended before the cancel arrived; its status tells how. A status other than
        // these three leaves the outcome unknown.
        switch (response.result->status) {
        case CloudTaskStatus::succeeded: settled.outcome = Outcome::alreadySucceeded; break;
        case CloudTaskStatus::failed: settled.outcome = Outcome::alreadyFailed; break;
        case CloudTaskStatus::expired: settled.outcome = Outcome::alreadyExpired; break;
        default: break;
        }
    }
    return settled;
}

} // namespace RecognitionCancelPlanner
