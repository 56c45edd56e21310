/*
 * Checks the pure rules behind cloud recognition with plain values, so no service, network or
 * clock takes part. The first test feeds tables through the polling delays, the displayed
 * progress, the upload percents, the retention text and the mapping of a task's end to an error.
 * The second turns cancel answers into billing outcomes. Task snapshots are built as JSON and
 * parsed through `CloudTaskSnapshot::fromJson`, so the parsing is exercised along with the rules.
 */
#include "Models/Subtitle/RecognitionCancelPlanner.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/Cloud/CloudPollSchedule.h"
#include "Services/Cloud/CloudUploadProgressBridge.h"
#include "Services/Subtitle/CloudRecognitionRun.h"
#include "Services/Subtitle/SubtitleService.h"
#include "support/FakeCloudService.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace {

using Stage = SubtitleRecognitionStage;
using namespace FakeCloudService;

} // namespace

TEST(CloudRecognitionPureTest, ScheduleAndProgressTables)
{
    namespace P = CloudPollSchedule;
    // Zero and one failure both wait 2000 ms, then the delay grows until it stays at 30000. A
    // negative count gets the longest wait, not the shortest.
    const std::pair<int, qint64> backoff[] = {{-1, 30000}, {0, 2000}, {1, 2000}, {2, 4000}, {3, 8000}, {4, 15000}, {5, 30000}, {9, 30000}};
    for (const auto &[failures, ms] : backoff)
        EXPECT_EQ(P::backoffMs(failures), ms) << failures;
    EXPECT_EQ(P::clampPollDelay(100), 1000);
    EXPECT_EQ(P::clampPollDelay(60000), 30000);
    // The random unit scales a delay between 0.8 and 1.2 times: 2000 gives 1600 at 0.0 and 2400 at
    // 1.0. A floor of 500 applies afterwards, since 400 at 1.0 would be 480.
    EXPECT_EQ(P::jittered(400, 1.0), 500);
    EXPECT_EQ(P::jittered(2000, 0.0), 1600);
    EXPECT_EQ(P::jittered(2000, 1.0), 2400);

    struct Row {
        int status, stage;
        std::optional<double> progress;
        double shown;
    };
    // Rows cover missing progress, values clamped at either end of a stage's band, and an unknown
    // stage of -1. Status 50 shows 1.0 whatever was reported, and 14 with progress 1.5 stops at
    // 0.975.
    const Row rows[] = {
        {10, 3, std::nullopt, 0.36}, {12, 5, 0.9, 0.38}, {11, 4, 0.1, 0.30}, {11, 4, 0.9, 0.355},
        {13, 6, 0.2, 0.40},          {13, 6, 0.9, 0.895}, {14, 7, 0.5, 0.90}, {14, 7, 1.5, 0.975},
        {15, 8, 0.99, 0.975},        {50, 50, 0.1, 1.0},  {51, 51, 0.4, 0.4}, {10, -1, std::nullopt, 0.40},
    };
    for (const Row &row : rows) {
        nlohmann::json j = snapshot(row.status, row.stage, row.progress);
        EXPECT_DOUBLE_EQ(P::displayProgress(CloudTaskSnapshot::fromJson(j)), row.shown) << j.dump();
    }
    EXPECT_DOUBLE_EQ(P::interpolationCap(Stage::queued), 0.375);
    EXPECT_DOUBLE_EQ(P::interpolationCap(Stage::uploading), 0.395);

    // Upload percents: 0 first, halves up, only rising, capped at 100.
    CloudUploadProgressBridge bridge;
    std::vector<int> emitted;
    // Eight inputs give six calls: the second 0.125 repeats 13 and 0.4 falls below 70, so both are
    // dropped.
    for (double f : {0.0, 0.124, 0.125, 0.125, 0.7, 0.4, 0.71, 3.0})
        bridge.forward(f, [&](int p) { emitted.push_back(p); });
    EXPECT_EQ(emitted, (std::vector<int>{0, 12, 13, 70, 71, 100}));

    // Timestamps with and without milliseconds must give the same text, and one that cannot be
    // parsed comes back unchanged.
    const QString withMs = CloudRecognitionRun::retentionTimeText(QStringLiteral("2026-12-20T10:00:00.250Z"));
    EXPECT_EQ(withMs, CloudRecognitionRun::retentionTimeText(QStringLiteral("2026-12-20T10:00:00Z")));
    EXPECT_NE(withMs, QStringLiteral("2026-12-20T10:00:00Z"));
    EXPECT_EQ(CloudRecognitionRun::retentionTimeText(QStringLiteral("soon")), QStringLiteral("soon"));

    using K = CloudAPIError::Kind;
    // Status 10 is no ending at all, so it falls back to an internal error with code 50001.
    const std::pair<int, std::pair<qint64, K>> terminal[] = {{52, {0, K::taskCanceled}}, {53, {41001, K::taskExpired}}, {10, {50001, K::internalError}}};
    for (const auto &[status, expected] : terminal) {
        const CloudAPIError e = CloudRecognitionRun::terminalError(CloudTaskSnapshot::fromJson(snapshot(status, status)));
        EXPECT_EQ(e.code, expected.first);
        EXPECT_EQ(e.kind, expected.second);
    }
}

TEST(CloudRecognitionPureTest, CancelAnswersBecomeBillingOutcomes)
{
    using O = RecognitionCancelResult::Outcome;
    // Without a status the answer carries no result at all, and the frozen and charged arguments
    // are ignored.
    const auto response = [](int http, qint64 code, std::optional<int> status, std::optional<qint64> frozen,
                             std::optional<qint64> charged) {
        CloudCancelResponse r{http, code, std::nullopt};
        if (status) {
            CloudCancelResult result;
            result.status = IntCode::lenient<CloudTaskStatus>(*status);
            result.frozenPoints = frozen;
            result.chargedPoints = charged;
            r.result = result;
        }
        return r;
    };
    struct Case {
        CloudCancelResponse answer;
        std::optional<qint64> handedFrozen;
        RecognitionCancelResult expected;
    };
    const auto tier = SubtitleCancelBillingTier::half;
    // The last three numbers are frozen, charged and refunded points. The refund is frozen minus
    // charged, never below zero: 100 - 30 gives 70, 100 - 130 gives 0. It stays 0 while
    // cancelling, because nothing is settled yet. A handed-over frozen value wins over the
    // answer's, even -5, which becomes 0; without one the answer's 80 is used.
    const Case cases[] = {
        {response(202, 0, 15, 100, std::nullopt), 100, {O::cancelling, tier, 100, 0, 0}},
        {response(200, 0, 52, std::nullopt, 30), 100, {O::final, tier, 100, 30, 70}},
        {response(200, 0, 52, std::nullopt, 130), 100, {O::final, tier, 100, 130, 0}},
        {response(200, 0, std::nullopt, std::nullopt, std::nullopt), 40, {O::final, tier, 40, 0, 40}},
        {response(200, 0, 52, 80, 10), std::nullopt, {O::final, tier, 80, 10, 70}},
        {response(200, 0, 52, 80, 10), -5, {O::final, tier, 0, 10, 0}},
        {response(409, 40901, 50, std::nullopt, std::nullopt), 10, {O::alreadySucceeded, tier, 10, 0, 0}},
        {response(409, 40901, 51, std::nullopt, std::nullopt), 10, {O::alreadyFailed, tier, 10, 0, 0}},
        {response(409, 40901, 53, std::nullopt, std::nullopt), 10, {O::alreadyExpired, tier, 10, 0, 0}},
        {response(409, 40901, 52, std::nullopt, std::nullopt), 10, {O::unknown, tier, 10, 0, 0}},
        {response(500, 50001, std::nullopt, std::nullopt, std::nullopt), std::nullopt, {O::unknown, tier, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecognitionCancelPlanner::result(c.answer, tier, c.handedFrozen), c.expected);
}
