#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Models/LocalizedDomain.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/Batch/BatchSubtitleOperation.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/ToastStore.h"
#include "support/CloudAppFixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

// Paid cloud results and charges crossing the seams of the assembled
// application: the composition root as the application builds it, with only
// its edges faked (CloudAppFixture).
namespace {

using namespace FakeCloudService;
using Trigger = RecognitionCancelPlanner::Trigger;
using ConfirmKind = RecognitionCancelPlanner::ConfirmKind;
using Outcome = RecognitionCancelResult::Outcome;

class CloudSeams;

struct Case {
    const char *name;
    std::function<void(CloudSeams &)> run;
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class CloudSeams : public ::testing::TestWithParam<Case>, public CloudAppFixture
{
public:
    // The cancel question as the user sees it: a billed cloud task, half of 40 points.
    void expectBilledQuestion(Trigger trigger)
    {
        const auto &pending = subtitles()->pendingCancel();
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->trigger, trigger);
        EXPECT_EQ(pending->kind, ConfirmKind::cloudBilling);
        EXPECT_EQ(pending->tier, SubtitleCancelBillingTier::half);
        EXPECT_EQ(pending->frozenPoints, std::optional<qint64>(40));
    }
};

TEST_P(CloudSeams, KeepsItsPromisesAboutResultsAndCharges)
{
    GetParam().run(*this);
}

const Case kCases[] = {
    {"RecognitionCancelledAfterSubmissionNamesTheRealCharge",
     [](CloudSeams &t) {
         t.startCloudRecognitionUntilSubmitted();
         t.cloud.queue[FakeCloud::cancel] = {
             ok({{"taskId", "t-1"}, {"status", 52}, {"frozenPoints", 40}, {"chargedPoints", 20}})};
         EXPECT_FALSE(t.subtitles()->requestCancel(Trigger::userCancel));
         t.expectBilledQuestion(Trigger::userCancel);
         EXPECT_EQ(t.cloud.count(FakeCloud::cancel), 0) << "nothing is sent before the user confirms";
         t.subtitles()->confirmPendingCancel();
         ASSERT_TRUE(AsyncTest::waitUntil([&] {
             const auto &report = t.subtitles()->cancelReport();
             return report && report->result.outcome == Outcome::final;
         }, 30000));
         const RecognitionCancelResult result = t.subtitles()->cancelReport()->result;
         EXPECT_EQ(result.tier, SubtitleCancelBillingTier::half);
         EXPECT_EQ(result.frozenPoints, 40);
         EXPECT_EQ(result.chargedPoints, 20);
         EXPECT_EQ(result.refundedPoints, 20);
         EXPECT_EQ(t.cloud.count(FakeCloud::cancel), 1);
     }},
    {"ResultOfATaskThatSucceededBeforeTheCancelIsApplied",
     [](CloudSeams &t) {
         t.startCloudRecognitionUntilSubmitted();
         t.cloud.queue[FakeCloud::cancel] = {
             {409, envelope({{"taskId", "t-1"}, {"status", 50}}).replace("\"code\":0", "\"code\":40901"), {}}};
         EXPECT_FALSE(t.subtitles()->requestCancel(Trigger::userCancel));
         t.subtitles()->confirmPendingCancel();
         ASSERT_TRUE(AsyncTest::waitUntil([&] { return t.subtitles()->subtitleDocument().has_value(); }, 30000))
             << "the paid result was lost";
         ASSERT_TRUE(t.subtitles()->cancelReport());
         EXPECT_EQ(t.subtitles()->cancelReport()->result.outcome, Outcome::alreadySucceeded);
         ASSERT_EQ(t.subtitles()->displayList().size(), 1u);
         EXPECT_EQ(t.subtitles()->displayList().front().text, QStringLiteral("hello world"));
         ASSERT_TRUE(t.subtitles()->recognizeResult());
         EXPECT_TRUE(t.subtitles()->recognizeResult()->success);
         EXPECT_TRUE(QFileInfo::exists(t.media.filePath(QStringLiteral("kadrel-data/talk/subtitle.json"))));
     }},
    {"ClosingTheVideoDuringACloudRunAsksFirst",
     [](CloudSeams &t) {
         t.startCloudRecognitionUntilSubmitted();
         t.app->videoChangeHandler()->handleCloseVideo();
         t.expectBilledQuestion(Trigger::closeVideo);
         EXPECT_EQ(t.app->videoStore()->videoPath(), t.clip) << "the video stays open until the user confirms";
         EXPECT_TRUE(t.subtitles()->isRecognizing());
         EXPECT_EQ(t.cloud.count(FakeCloud::cancel), 0) << "nothing is sent before the user confirms";

         // Keeping the run keeps the video; confirming closes it and cancels the task.
         t.subtitles()->dismissPendingCancel();
         EXPECT_EQ(t.app->videoStore()->videoPath(), t.clip);
         t.app->videoChangeHandler()->handleCloseVideo();
         t.subtitles()->confirmPendingCancel();
         EXPECT_TRUE(t.app->videoStore()->videoPath().isEmpty());
         ASSERT_TRUE(AsyncTest::waitUntil([&] { return t.cloud.count(FakeCloud::cancel) == 1; }, 30000));
     }},
    {"BatchCancelledAfterSubmissionNamesTheCharge",
     [](CloudSeams &t) {
         t.openVideoForCloud();
         t.holdQueuedTask();
         BatchStore *batch = t.app->batchStore();
         batch->open();
         batch->setSelectedOperationID(BatchSubtitleOperation::operationID);
         batch->selectAll();
         ASSERT_EQ(batch->batchFiles().size(), 1);
         batch->start();
         ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch->pendingConfirmation().has_value(); }, 30000));
         batch->confirmPendingStart();
         ASSERT_TRUE(AsyncTest::waitUntil([&] {
             return t.cloud.count(FakeCloud::submit) == 1 && !t.clock->sleeps.empty();
         }, 60000)) << "the batch ran to its end: " << batch->isFinished();
         // The subtitle store knows the batch runs: its back end stays as it is.
         EXPECT_TRUE(t.subtitles()->isRecognitionBusy());
         EXPECT_FALSE(t.subtitles()->setRecognitionBackend(RecognitionBackend::doubao));

         batch->cancel();
         EXPECT_EQ(batch->pendingCancelMessage(),
                   std::optional<QString>(LocalizedDomain::cloudCancelSummary(LocalizedDomain::CancelBillingTier::half, 40)));
         EXPECT_EQ(t.cloud.count(FakeCloud::cancel), 0) << "nothing is sent before the user confirms";
         batch->confirmCancel();
         EXPECT_EQ(batch->cancelledBackend(), std::optional<RecognitionBackend>(RecognitionBackend::cloud));
         EXPECT_EQ(batch->cancelledTier(), std::optional<SubtitleCancelBillingTier>(SubtitleCancelBillingTier::half));
         EXPECT_EQ(batch->cancelledFrozenPoints(), std::optional<qint64>(40));
         ASSERT_TRUE(AsyncTest::waitUntil([&] {
             return !batch->isRunning() && t.cloud.count(FakeCloud::cancel) == 1;
         }, 30000));
     }},
    {"BatchForABlockedAccountIsRefusedBeforeAnythingIsSent",
     [](CloudSeams &t) {
         t.cloud.queue[FakeCloud::account] = {ok({{"status", 3}, {"availablePoints", 500}})};
         t.openVideoForCloud();
         ASSERT_TRUE(AsyncTest::waitUntil([&] { return t.app->cloudAccountStore()->account().has_value(); }, 30000));
         BatchStore *batch = t.app->batchStore();
         batch->open();
         batch->setSelectedOperationID(BatchSubtitleOperation::operationID);
         batch->selectAll();
         batch->start();
         ASSERT_TRUE(AsyncTest::waitUntil([&] { return t.app->toastStore()->message().has_value(); }, 30000))
             << "the batch was not refused";
         EXPECT_EQ(t.app->toastStore()->message(), std::optional<QString>(L10n::text(L10nKeys::Cloud::gateAccountBlocked)));
         EXPECT_FALSE(batch->isRunning());
         EXPECT_FALSE(batch->pendingConfirmation());
         EXPECT_EQ(t.cloud.count(FakeCloud::ticket), 0);
     }},
    {"StartUpWithAKeyRefreshesTheAccountWithoutSettings",
     [](CloudSeams &t) {
         // At once: the price list, for the readiness check and the length limit.
         ASSERT_TRUE(AsyncTest::waitUntil([&] { return t.app->cloudAccountStore()->pricing().has_value(); }, 30000));
         EXPECT_EQ(t.app->cloudAccountStore()->pricing()->billing.pointsPerMinute, 2);
         // Once the keychain has answered: the account of the key.
         t.loadKey();
         ASSERT_TRUE(AsyncTest::waitUntil([&] { return t.app->cloudAccountStore()->account().has_value(); }, 30000));
         EXPECT_EQ(t.app->cloudAccountStore()->account()->availablePoints, 500);
         EXPECT_EQ(t.app->cloudAccountStore()->loadedAPIKey(), std::optional<QString>(CloudAppFixture::kKey));
         const auto asked = t.cloud.requests(FakeCloud::account);
         ASSERT_FALSE(asked.empty());
         EXPECT_EQ(asked.front().header("Authorization"), QByteArray("Bearer key"));
     }},
};

INSTANTIATE_TEST_SUITE_P(AssembledApp, CloudSeams, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
