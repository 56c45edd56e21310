/*
 * Feeds small JSON literals to the fromJson readers of the cloud pricing, account, task, upload
 * and feedback records. The tests pin down three outcomes: an absent field takes a default, an
 * unknown number code falls back to an unknown enumerator, and a value of the wrong JSON type
 * throws. Feedback items are stricter and need their keys. Another test skips JSON and checks the
 * rules that derive the cancel billing tier, the frozen and terminal flags and the recognition
 * stage from a task status.
 */
#include "Models/Cloud/CloudAccount.h"
#include "Models/Cloud/CloudFeedback.h"
#include "Models/Cloud/CloudPricing.h"
#include "Models/Cloud/CloudTaskRecords.h"
#include "Models/JsonFields.h"
#include "Models/Subtitle/SubtitleCloudState.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Throws on malformed text. Called inside a failureOf lambda, that counts as a failure too, so a
// literal must be valid JSON for the refusal to come from the reader under test.
nlohmann::json json(const char *text)
{
    return nlohmann::json::parse(text);
}

// Runs the reader and turns its exception into text; an empty string means it finished without
// throwing. The space between path and reason keeps the result non-empty even if both are empty.
// Exceptions of other types pass through and fail the test.
std::string failureOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const JsonFields::ReadError &e) {
        return e.path() + " " + e.reason();
    } catch (const nlohmann::json::exception &e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(CloudRecordsTest, PriceListAndAccountDefaults)
{
    const CloudPricing empty = CloudPricing::fromJson(json("{}"));
    EXPECT_EQ(empty.pointsPerYuan, 100);
    EXPECT_TRUE(empty.presets.isEmpty());
    EXPECT_EQ(empty.billing, CloudBilling::empty());
    // 18,000,000 ms is 5 hours.
    EXPECT_EQ(empty.billing.maxDurationMs, 18'000'000);
    EXPECT_FALSE(empty.retention || empty.announcement || empty.support || empty.maintenanceMode);
    // The JSON holds no time, so the reader has to supply a valid one itself.
    EXPECT_TRUE(empty.fetchedAt.isValid());
    EXPECT_EQ(CloudPricing::fromJson(json(R"({"billing":{}})")).billing, CloudBilling::empty());
    EXPECT_FALSE(failureOf([] { CloudPricing::fromJson(json(R"({"pointsPerYuan":"100"})")); }).empty());
    // A fraction is refused, not cut down to 1, and an error inside one preset fails the whole
    // price list.
    EXPECT_FALSE(failureOf([] { CloudPricing::fromJson(json(R"({"presets":[{"points":1.5}]})")); }).empty());

    const CloudAccount account = CloudAccount::fromJson(json("{}"));
    EXPECT_EQ(account.status, CloudAccountStatus::unknown);
    EXPECT_EQ(account.concurrencyLimit, 1);
    EXPECT_EQ(account.pointsPerYuan, 100);
    EXPECT_EQ(account.availablePoints, 0);
    EXPECT_FALSE(account.akMasked);
    // Codes 0 and 5 match no known status and null counts as absent, so all three end as unknown
    // instead of failing the account.
    const QList<std::pair<const char *, CloudAccountStatus>> statuses = {
        {R"({"status":0})", CloudAccountStatus::unknown},    {R"({"status":5})", CloudAccountStatus::unknown},
        {R"({"status":3})", CloudAccountStatus::banned},     {R"({"status":null})", CloudAccountStatus::unknown},
        {R"({"status":2})", CloudAccountStatus::restricted},
    };
    for (const auto &[text, status] : statuses)
        EXPECT_EQ(CloudAccount::fromJson(json(text)).status, status) << text;
    EXPECT_FALSE(allowsRecognition(CloudAccountStatus::banned));
    EXPECT_FALSE(allowsRecognition(CloudAccountStatus::closed));
    EXPECT_TRUE(allowsRecognition(CloudAccountStatus::restricted));
    // Unknown stays allowed, so an account whose status code is not recognised can still start a
    // recognition.
    EXPECT_TRUE(allowsRecognition(CloudAccountStatus::unknown));
    // The exact lookup does not fall back: 0 gives nullopt here, while fromJson turned the same 0
    // into unknown. Only -1 is the real code of unknown.
    EXPECT_EQ(IntCode::exact<CloudAccountStatus>(0), std::nullopt);
    EXPECT_EQ(IntCode::exact<CloudAccountStatus>(-1), CloudAccountStatus::unknown);
}

TEST(CloudRecordsTest, SupportTextAndPresetIdentity)
{
    // The first usable text wins. In the first row the empty email is passed over for weChat; in
    // the second the number 5 is passed over for name. A plain string is returned with its spaces
    // kept, and an empty string, an array, null or an empty object gives no text.
    const QList<std::pair<const char *, std::optional<QString>>> cases = {
        {R"({"support":{"email":"","weChat":"abc"}})", QStringLiteral("abc")},
        {R"({"support":{"wechat":5,"name":"desk"}})", QStringLiteral("desk")},
        {R"({"support":" help "})", QStringLiteral(" help ")},
        {R"({"support":""})", std::nullopt},
        {R"({"support":["a"]})", std::nullopt},
        {R"({"support":null})", std::nullopt},
        {R"({"support":{}})", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(CloudPricing::fromJson(json(text)).supportDisplayText(), expected) << text;

    // The id joins amount, points and label with hyphens, with -1 for an absent number and nothing
    // for an absent label. So {} gives "-1", "-", "-1", "-" and an empty label, which reads
    // "-1--1-".
    const CloudPricing pricing =
        CloudPricing::fromJson(json(R"({"presets":[{"amountFen":1000,"points":1200,"label":"A"},{},{"amountFen":600,"label":"Starter"}]})"));
    EXPECT_EQ(pricing.presets[0].id(), QStringLiteral("1000-1200-A"));
    EXPECT_EQ(pricing.presets[1].id(), QStringLiteral("-1--1-"));
    EXPECT_EQ(pricing.presets[2].id(), QStringLiteral("600--1-Starter"));
}

TEST(CloudRecordsTest, TaskRecordsReadLeniently)
{
    const CloudTaskSnapshot empty = CloudTaskSnapshot::fromJson(json("{}"));
    EXPECT_TRUE(empty.taskId.isEmpty());
    EXPECT_EQ(empty.status, CloudTaskStatus::unknown);
    EXPECT_EQ(empty.currentStep, CloudStage::unknown);
    // An absent billing reason is unknown, not none; none has to be sent as code 0, as checked
    // further down.
    EXPECT_EQ(empty.billingReason, CloudBillingReason::unknown);
    EXPECT_TRUE(empty.steps.isEmpty());
    EXPECT_FALSE(empty.progressEstimated || empty.resultExpired || empty.result || empty.error || empty.progress);

    // 0 and 3 are not task status codes and fall back to unknown, -1 is read as unknown as well,
    // and 13 is submitted. A null steps list counts as absent and does not fail the snapshot.
    const QList<std::pair<const char *, CloudTaskStatus>> statuses = {
        {R"({"status":0})", CloudTaskStatus::unknown},   {R"({"status":3})", CloudTaskStatus::unknown},
        {R"({"status":-1})", CloudTaskStatus::unknown},  {R"({"status":13})", CloudTaskStatus::submitted},
        {R"({"steps":null})", CloudTaskStatus::unknown},
    };
    for (const auto &[text, status] : statuses)
        EXPECT_EQ(CloudTaskSnapshot::fromJson(json(text)).status, status) << text;
    EXPECT_EQ(CloudTaskSnapshot::fromJson(json(R"({"billingReason":0})")).billingReason, CloudBillingReason::none);
    EXPECT_EQ(CloudTaskSnapshot::fromJson(json(R"({"billingReason":9})")).billingReason, CloudBillingReason::unknown);
    // Leniency ends at the JSON type: "10" is not converted to 10, and the same holds inside
    // steps, result and error.
    for (const char *bad : {R"({"status":"10"})", R"({"steps":[{"code":"6"}]})", R"({"result":{"rawUrl":5}})",
                            R"({"error":"boom"})", R"({"progress":"0.5"})"})
        EXPECT_FALSE(failureOf([&] { CloudTaskSnapshot::fromJson(json(bad)); }).empty()) << bad;

    const CloudTaskSnapshot full = CloudTaskSnapshot::fromJson(json(R"({"taskId":"t","status":51,"stage":51,
        "steps":[{"code":6,"state":3,"atMs":5},{"code":6,"state":4}],"progress":0.5,
        "result":{"rawUrl":"https://r","provider":{"id":"volcengine"}},
        "error":{"code":42205,"message":"bad","stage":6,"retriable":false}})"));
    EXPECT_EQ(full.steps.size(), 2);
    // A step's id is its code, so two entries for step 6 share one id even though their states
    // differ. Code that looks up steps by id cannot tell them apart.
    EXPECT_EQ(full.steps[0].id(), full.steps[1].id());
    EXPECT_EQ(full.steps[0].id(), 6);
    EXPECT_EQ(full.steps[1].state, CloudTaskStepState::failed);
    // The literal above has to keep result, provider and error, because these lines dereference
    // them without checking first.
    EXPECT_EQ(full.result->provider->id, QStringLiteral("volcengine"));
    EXPECT_EQ(full.error->code, 42205);

    const CloudUploadTicket ticket = CloudUploadTicket::fromJson(json(R"({"taskId":"t","uploadUrl":"https://u"})"));
    // The ticket JSON names no method, so PUT is the default.
    EXPECT_EQ(ticket.method, QStringLiteral("PUT"));
    EXPECT_TRUE(ticket.headers.isEmpty());
    // Header values must be text; the number 1 is refused, not written out as "1".
    EXPECT_FALSE(failureOf([] { CloudUploadTicket::fromJson(json(R"({"headers":{"a":1}})")); }).empty());
    EXPECT_EQ(CloudUploadTicket::fromJson(json(R"({"headers":{"Content-Type":"audio/mpeg"}})")).headers.value(QStringLiteral("Content-Type")),
              QStringLiteral("audio/mpeg"));

    // Built from the task id alone, with no JSON to read. It therefore takes fixed values for
    // status, stage and billing reason and leaves frozenPoints unset.
    const CloudSubmitResult assumed = CloudSubmitResult::assumedSubmitted(QStringLiteral("t9"));
    EXPECT_EQ(assumed.status, CloudTaskStatus::submitted);
    EXPECT_EQ(assumed.stage, CloudStage::recognizing);
    EXPECT_EQ(assumed.billingReason, CloudBillingReason::none);
    EXPECT_FALSE(assumed.frozenPoints);
}

TEST(CloudRecordsTest, StatusRulesAndRecognitionStage)
{
    using S = CloudTaskStatus;
    using T = SubtitleCancelBillingTier;
    // Each row holds status, cancel tier, frozen and terminal. In these rows frozen is true
    // exactly where the tier is half or full, and a terminal status has the free tier. A new
    // status needs all three answers to agree in this way.
    const QList<std::tuple<S, T, bool, bool>> tiers = {
        {S::submitted, T::full, true, false}, {S::submitting, T::full, true, false}, {S::finalizing, T::full, true, false},
        {S::canceling, T::half, true, false}, {S::queued, T::half, true, false},      {S::prechecking, T::half, true, false},
        {S::uploaded, T::free, false, false}, {S::unknown, T::free, false, false},    {S::succeeded, T::free, false, true},
        {S::expired, T::free, false, true},
    };
    for (const auto &[status, tier, frozen, terminal] : tiers) {
        EXPECT_EQ(CloudTaskStatusRules::cancelBillingTier(status), tier) << IntCode::code(status);
        EXPECT_EQ(CloudTaskStatusRules::isFrozen(status), frozen) << IntCode::code(status);
        EXPECT_EQ(CloudTaskStatusRules::isTerminal(status), terminal) << IntCode::code(status);
    }

    using R = SubtitleRecognitionStage;
    // A known stage decides the result, even against the status: recognizing with a failed status
    // stays recognizing. With an unknown stage the status decides, so expired gives expired and
    // queued gives recognizing. Uploaded and awaitingUpload both show as submitting.
    const QList<std::tuple<CloudStage, S, R>> stages = {
        {CloudStage::uploaded, S::queued, R::submitting},     {CloudStage::awaitingUpload, S::created, R::submitting},
        {CloudStage::unknown, S::expired, R::expired},        {CloudStage::unknown, S::queued, R::recognizing},
        {CloudStage::canceling, S::canceling, R::canceling},  {CloudStage::recognizing, S::failed, R::recognizing},
    };
    for (const auto &[stage, status, expected] : stages) {
        CloudTaskSnapshot snapshot;
        snapshot.stage = stage;
        snapshot.status = status;
        EXPECT_EQ(snapshot.recognitionStage(), expected) << cloudStageCode(stage);
    }

    SubtitleCloudState state;
    EXPECT_FALSE(state.isFrozen());
    EXPECT_EQ(state.cancelBillingTier(), T::free);
    // The state has to give the same answers as CloudTaskStatusRules gave for these statuses
    // above.
    const QList<std::tuple<S, bool, T>> states = {
        {S::submitted, true, T::full}, {S::queued, true, T::half}, {S::uploaded, false, T::free}};
    for (const auto &[status, frozen, tier] : states) {
        state.status = status;
        EXPECT_EQ(state.isFrozen(), frozen);
        EXPECT_EQ(state.cancelBillingTier(), tier);
    }
    SubtitleCloudState other = state;
    EXPECT_EQ(other, state);
    // One default step is enough to make the copies differ, so equality covers the steps list as
    // well as the status.
    other.steps.append(CloudTaskStep{});
    EXPECT_NE(other, state);
}

TEST(CloudRecordsTest, FeedbackRecords)
{
    EXPECT_FALSE(failureOf([] { CloudFeedbackSubmission::fromJson(json(R"({"feedbackNo":"1","createAt":5})")); }).empty());
    const CloudFeedbackPage page = CloudFeedbackPage::fromJson(json(R"({"items":[{"feedbackNo":"F1","channel":1,
        "category":7,"status":99,"content":"c","replyContent":null,"createAt":1,"updateAt":2}],"total":1,"page":1,"perPage":20})"));
    // The assertion stops the test here if the list has another size, since items[0] is read next.
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_FALSE(page.items[0].replyContent);
    EXPECT_FALSE(page.items[0].repliedAt);
    // The feedback status stays a plain number, so 99 survives as it is and is not folded into an
    // unknown value.
    EXPECT_EQ(page.items[0].status, 99);
    // A missing reply is left out when written, not stored as null. Reading treats both alike,
    // which lets the round trip below compare equal.
    EXPECT_FALSE(page.toJson()["items"][0].contains("replyContent"));
    EXPECT_EQ(CloudFeedbackPage::fromJson(page.toJson()), page);
    // One item with only feedbackNo fails the whole page; it is neither skipped nor filled with
    // defaults as a task record would be.
    EXPECT_FALSE(failureOf([] {
                     CloudFeedbackPage::fromJson(json(R"({"items":[{"feedbackNo":"F1"}],"total":1,"page":1,"perPage":20})"));
                 }).empty());
}
