/*
 * Turns the planner's data into dialog texts: question() words a cancel before it happens,
 * outcome() words its report afterwards. Both convert enums to their LocalizedDomain counterparts
 * by number, so the lists on both sides must keep the same order.
 */
#include "Models/Subtitle/RecognitionCancelText.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Models/LocalizedDomain.h"

namespace RecognitionCancelText {

Question question(const PendingRecognitionCancel &pending)
{
    namespace R = L10nKeys::Recognition;
    namespace C = L10nKeys::Cloud;
    using ConfirmKind = RecognitionCancelPlanner::ConfirmKind;
    // The tier is cast by its position; reordering either tier list would show the wrong cost.
    if (pending.kind == ConfirmKind::cloudBilling)
        return {L10n::text(C::cancelConfirmTitle),
                LocalizedDomain::cloudCancelSummary(LocalizedDomain::CancelBillingTier(int(pending.tier)),
                                                    pending.frozenPoints),
                L10n::text(C::cancelConfirmContinue), L10n::text(C::cancelConfirmKeep)};
    // A kind of none would give an empty message under the ordinary title.
    return {L10n::text(R::cancelTitle),
            pending.kind == ConfirmKind::remoteInterrupt ? L10n::text(R::cancelRemoteBody) : QString(),
            L10n::text(R::cancelConfirm), L10n::text(R::cancelKeep)};
}

QString outcome(const RecognitionCancelReport &report)
{
    // The two outcome lists name the same cases in the same order.
    LocalizedDomain::RecognitionCancelResult result;
    // Only the outcome, the charge and the refund are passed on; the report's tier and frozen
    // points do not reach the text.
    result.outcome = LocalizedDomain::RecognitionCancelOutcome(int(report.result.outcome));
    result.chargedPoints = report.result.chargedPoints;
    result.refundedPoints = report.result.refundedPoints;
    return LocalizedDomain::recognitionCancelResultText(report.backend, result);
}

} // namespace RecognitionCancelText
