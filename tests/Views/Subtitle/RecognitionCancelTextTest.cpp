/*
 * Checks the words shown around a cancel: the question asked before it and the outcome told after
 * it. Both tests walk a table, fill a small input struct for each row and compare the answer of
 * RecognitionCancelText with strings looked up through the same localisation layer, so no wording
 * is written out here.
 */
#include "Models/Subtitle/RecognitionCancelText.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Recognition.h"

#include <gtest/gtest.h>

namespace {

using ConfirmKind = RecognitionCancelPlanner::ConfirmKind;
namespace R = L10nKeys::Recognition;
namespace C = L10nKeys::Cloud;

TEST(RecognitionCancelTextTest, QuestionsFollowWhatTheCancelWouldCost)
{
    struct Case {
        const char *name;
        ConfirmKind kind;
        SubtitleCancelBillingTier tier;
        // Empty where no points are held, as in the two rows that are not billed.
        std::optional<qint64> frozen;
        QString title;
        QString message;
        QString confirm;
        QString keep;
    };
    // The kind chooses the set of texts and, for cloud billing, the tier chooses the summary. A
    // full charge of 40 leaves no refund to name, so its summary takes one number. With nothing to
    // confirm the message is empty, but the title and buttons are still filled.
    const std::vector<Case> cases = {
        // Half of 25 frozen points, rounded up: 13 charged, 12 refunded.
        {"billed half", ConfirmKind::cloudBilling, SubtitleCancelBillingTier::half, 25, L10n::text(C::cancelConfirmTitle),
         L10n::text(C::cancelSummaryRefund, {13, 12}), L10n::text(C::cancelConfirmContinue),
         L10n::text(C::cancelConfirmKeep)},
        {"billed full", ConfirmKind::cloudBilling, SubtitleCancelBillingTier::full, 40, L10n::text(C::cancelConfirmTitle),
         L10n::text(C::cancelSummaryNoRefund, {40}), L10n::text(C::cancelConfirmContinue),
         L10n::text(C::cancelConfirmKeep)},
        {"doubao", ConfirmKind::remoteInterrupt, SubtitleCancelBillingTier::free, std::nullopt,
         L10n::text(R::cancelTitle), L10n::text(R::cancelRemoteBody), L10n::text(R::cancelConfirm),
         L10n::text(R::cancelKeep)},
        {"nothing to confirm", ConfirmKind::none, SubtitleCancelBillingTier::free, std::nullopt,
         L10n::text(R::cancelTitle), QString(), L10n::text(R::cancelConfirm), L10n::text(R::cancelKeep)},
    };
    for (const Case &c : cases) {
        PendingRecognitionCancel pending;
        pending.kind = c.kind;
        pending.tier = c.tier;
        pending.frozenPoints = c.frozen;
        const RecognitionCancelText::Question q = RecognitionCancelText::question(pending);
        // The row's name is printed on a failure, as the loop would otherwise hide which case was
        // running.
        EXPECT_EQ(q.title, c.title) << c.name;
        EXPECT_EQ(q.message, c.message) << c.name;
        EXPECT_EQ(q.confirmTitle, c.confirm) << c.name;
        EXPECT_EQ(q.keepTitle, c.keep) << c.name;
    }
}

TEST(RecognitionCancelTextTest, OutcomesNameTheSettledPoints)
{
    using Outcome = RecognitionCancelResult::Outcome;
    struct Case {
        RecognitionBackend backend;
        Outcome outcome;
        qint64 charged;
        qint64 refunded;
        QString expected;
    };
    // A final cloud result is told by its points: 13 and 12 names both, 40 and 0 names only the
    // charge, 0 and 0 gives the free text. The doubao backend gets the interrupted text for the
    // same outcome with zeros. The other outcomes have texts without numbers.
    const std::vector<Case> cases = {
        {RecognitionBackend::cloud, Outcome::final, 13, 12, L10n::text(R::cancelStateFinalRefund, {13, 12})},
        {RecognitionBackend::cloud, Outcome::final, 40, 0, L10n::text(R::cancelStateFinal, {40})},
        {RecognitionBackend::cloud, Outcome::final, 0, 0, L10n::text(R::cancelStateFinalFree)},
        {RecognitionBackend::doubao, Outcome::final, 0, 0, L10n::text(R::cancelStateInterrupted)},
        {RecognitionBackend::cloud, Outcome::cancelling, 0, 0, L10n::text(R::cancelStateCancelling)},
        {RecognitionBackend::cloud, Outcome::alreadySucceeded, 0, 0, L10n::text(R::cancelStateAlreadySucceeded)},
        {RecognitionBackend::cloud, Outcome::alreadyExpired, 0, 0, L10n::text(R::cancelStateAlreadyExpired)},
        {RecognitionBackend::cloud, Outcome::unknown, 0, 0, L10n::text(R::cancelStateUnknown)},
    };
    for (const Case &c : cases) {
        RecognitionCancelReport report;
        report.backend = c.backend;
        report.result.outcome = c.outcome;
        report.result.chargedPoints = c.charged;
        report.result.refundedPoints = c.refunded;
        // These rows have no name, so the outcome's number marks the failing one.
        EXPECT_EQ(RecognitionCancelText::outcome(report), c.expected) << int(c.outcome);
    }
}

} // namespace
