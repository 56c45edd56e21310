/*
 * Decides which confirmation a cancellation needs and builds the results that stand for it without
 * asking a remote side. All three functions depend only on their arguments.
 */
#include "Models/RecognitionCancelPlanner.h"

namespace RecognitionCancelPlanner {

// The trigger has no influence. A cloud task not yet submitted needs no confirmation, nor does
// appleSpeech.
Plan plan(const State &state, Trigger)
{
    if (state.backend == RecognitionBackend::doubao)
        return {ConfirmKind::remoteInterrupt};
    if (state.backend == RecognitionBackend::cloud && state.cloudSubmitted)
        return {ConfirmKind::cloudBilling};
    return {ConfirmKind::none};
}

// Only cloud is left as cancelling; the other backends are final at once.
RecognitionCancelResult placeholder(RecognitionBackend backend, SubtitleCancelBillingTier tier,
                                    std::optional<qint64> frozenPoints)
{
    RecognitionCancelResult result;
    result.outcome = backend == RecognitionBackend::cloud ? RecognitionCancelResult::Outcome::cancelling
                                                          : RecognitionCancelResult::Outcome::final;
    result.tier = tier;
    // An absent or negative amount becomes 0, so the result never holds a negative one.
    result.frozenPoints = frozenPoints && *frozenPoints > 0 ? *frozenPoints : 0;
    return result;
}

RecognitionCancelResult localResult(RecognitionBackend backend)
{
    RecognitionCancelResult result;
    // For cloud the outcome stays unknown; tier and points keep their defaults.
    result.outcome = backend == RecognitionBackend::cloud ? RecognitionCancelResult::Outcome::unknown
                                                          : RecognitionCancelResult::Outcome::final;
    return result;
}

} // namespace RecognitionCancelPlanner
