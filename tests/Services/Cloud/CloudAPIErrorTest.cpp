/*
 * Checks how cloud service failures are classified and worded, and how the service's base
 * addresses are read from build settings. The error tests work from tables: a numeric code,
 * sometimes with extra fields, goes in, and the kind, the two advice flags or the final user text
 * is compared. Message tests look the expected text up through the same localization keys, so they
 * hold for whichever language is selected. The endpoint tests feed addresses in through a lookup
 * function first. They end by replacing the build's own table, which is shared state and has to be
 * replaced again before the test returns.
 */
#include "Foundation/BuildInfo.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nRuntime.h"
#include "Services/Cloud/CloudAPIError.h"
#include "Services/Cloud/CloudEndpoints.h"

#include <gtest/gtest.h>

namespace {
using Kind = CloudAPIError::Kind;
namespace K = L10nKeys::CloudError;
} // namespace

// The table pins each code to its kind and its two flags, then the errors made without a server
// code are checked. Unlisted codes fall back to internalError and stay retryable, as 0, 40999 and
// -7 show. Two codes may share a kind: 41301 and 42201 are both tooLarge, so the code must be kept
// beside the kind.
TEST(CloudAPIErrorTest, CodeTableAndClassifications)
{
    struct Case {
        qint64 code;
        Kind kind;
        // In this table the retryable codes are the 429xx and 50xxx ones and the unknown ones.
        bool retryable;
        // Narrower than retryable: 50201 and 50301 set both flags, while 42901 may be retried but
        // gives no reason to change backend.
        bool fallback;
    };
    const QList<Case> cases = {
        {40101, Kind::invalidAPIKey, false, false},     {40102, Kind::apiKeyBanned, false, false},
        {40001, Kind::badRequest, false, false},        {40003, Kind::duplicateRequest, false, false},
        {40301, Kind::forbidden, false, false},         {40201, Kind::insufficientPoints, false, false},
        {40202, Kind::dailyLimit, false, false},        {40302, Kind::accountRestricted, false, false},
        {40401, Kind::taskNotFound, false, false},      {40901, Kind::conflict, false, false},
        {40902, Kind::alreadySubmitted, false, false},  {41001, Kind::resultExpired, false, false},
        {41301, Kind::tooLarge, false, false},          {42201, Kind::tooLarge, false, false},
        {42202, Kind::unsupportedFormat, false, false}, {42205, Kind::audioUnparseable, false, false},
        {42901, Kind::rateLimited, true, false},        {42902, Kind::concurrencyLimited, true, false},
        {50201, Kind::upstreamUnavailable, true, true}, {50301, Kind::maintenance, true, true},
        {0, Kind::internalError, true, false},          {40999, Kind::internalError, true, false},
        {-7, Kind::internalError, true, false},
    };
    for (const Case &c : cases) {
        const CloudAPIError error = CloudAPIError::make(c.code, QStringLiteral("m"), QStringLiteral("r"));
        EXPECT_EQ(error.kind, c.kind) << c.code;
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.isRetryable(), c.retryable) << c.code;
        EXPECT_EQ(error.suggestsFallbackBackend(), c.fallback) << c.code;
        EXPECT_FALSE(error.transportDescription);
    }
    // A transport error has no server code, so it gets 50001. It is retryable, yet unlike 50201 it
    // does not suggest another backend.
    const CloudAPIError transport = CloudAPIError::transport(QStringLiteral("offline"));
    EXPECT_EQ(transport.code, 50001);
    EXPECT_TRUE(transport.isRetryable());
    EXPECT_FALSE(transport.suggestsFallbackBackend());
    EXPECT_FALSE(CloudAPIError::notConfigured().isRetryable());
    EXPECT_EQ(CloudAPIError::notConfigured().code, 0);

    // Round trip of each kind through its raw string. The loop covers the whole enum as long as
    // transport stays the last enumerator and the values run from 0 without gaps.
    for (int i = 0; i <= int(Kind::transport); ++i)
        EXPECT_EQ(CloudAPIError::kindFromRawValue(CloudAPIError::rawValue(Kind(i))), Kind(i));
    // Raw values match by exact case, so a capitalised spelling gives no kind.
    EXPECT_FALSE(CloudAPIError::kindFromRawValue(QStringLiteral("Transport")));

    // Equality takes in the third argument too: the same code with "a" and "b" makes two different
    // errors.
    CloudAPIError other = CloudAPIError::make(40101, {}, QStringLiteral("a"));
    EXPECT_NE(other, CloudAPIError::make(40101, {}, QStringLiteral("b")));
}

// A task's own failure may lack a code or stage, and its fourth argument can change the kind. With
// true, 40201 becomes upstreamUnavailable instead of insufficientPoints, while 42901 stays
// rateLimited.
TEST(CloudAPIErrorTest, TaskLevelErrors)
{
    // Without a code the result borrows 50001, the number transport errors use, but its kind is
    // internalError. Code that must tell the two apart has to look at the kind.
    const CloudAPIError noCode = CloudAPIError::taskLevel({}, {}, {}, false, {});
    EXPECT_EQ(noCode.code, 50001);
    EXPECT_EQ(noCode.kind, Kind::internalError);
    EXPECT_TRUE(noCode.isRetryable());

    // The code stays 40201 although the kind is replaced, and the stage is kept as a number in the
    // transport description: prechecking gives "stage=4".
    const CloudAPIError upstream = CloudAPIError::taskLevel(40201, QStringLiteral("m"), CloudStage::prechecking, true, 50);
    EXPECT_EQ(upstream, CloudAPIError(40201, Kind::upstreamUnavailable, QStringLiteral("m"), {}, 50, {}, {}, {}, {},
                                      QStringLiteral("stage=4")));
    EXPECT_EQ(CloudAPIError::taskLevel(42901, {}, CloudStage::queued, true, {}).kind, Kind::rateLimited);
    EXPECT_FALSE(CloudAPIError::taskLevel(42901, {}, CloudStage::queued, true, {}).transportDescription);
    EXPECT_EQ(CloudAPIError::taskLevel(40201, {}, CloudStage::queued, false, {}).kind, Kind::insufficientPoints);
    // With no stage there is nothing to record, so the description stays unset and the user sees
    // the general upstream text.
    const CloudAPIError noStage = CloudAPIError::taskLevel(40201, {}, std::nullopt, true, {});
    EXPECT_EQ(noStage.kind, Kind::upstreamUnavailable);
    EXPECT_FALSE(noStage.transportDescription);
    EXPECT_EQ(noStage.errorDescription(), L10nRuntime::text(K::upstreamUnavailable));
}

// A detailed text needs all its values, and the limit must fit the code. Points 12 and 30 give the
// detail, 12 alone the plain text.
TEST(CloudAPIErrorTest, Messages)
{
    struct Case {
        CloudAPIError error;
        QString expected;
    };
    // 524,288,000 bytes divided by 1,048,576 is 500, shown as "500.00MiB"; 18,000,000 ms is 18,000
    // s, shown as "5:00:00". Code 41301 takes the byte limit and 42201 the duration, so a limit of
    // the other sort falls back to the plain tooLarge text. For 50301 the localized text wins over
    // the server's message.
    const QList<Case> cases = {
        {CloudAPIError(40201, Kind::insufficientPoints, {}, {}, {}, 12, 30),
         L10nRuntime::text(K::insufficientPointsDetail, {12, 30})},
        {CloudAPIError(40201, Kind::insufficientPoints, {}, {}, {}, 12), L10nRuntime::text(K::insufficientPoints)},
        {CloudAPIError(41301, Kind::tooLarge, {}, {}, {}, {}, {}, 524'288'000),
         L10nRuntime::text(K::audioTooLargeLimit, {QStringLiteral("500.00MiB")})},
        {CloudAPIError(42201, Kind::tooLarge, {}, {}, {}, {}, {}, {}, 18'000'000),
         L10nRuntime::text(K::durationTooLongLimit, {QStringLiteral("5:00:00")})},
        {CloudAPIError(41301, Kind::tooLarge, {}, {}, {}, {}, {}, {}, 18'000'000), L10nRuntime::text(K::tooLarge)},
        {CloudAPIError(42201, Kind::tooLarge, {}, {}, {}, {}, {}, 100), L10nRuntime::text(K::tooLarge)},
        {CloudAPIError::transport(QString()), L10nRuntime::text(K::network)},
        {CloudAPIError::transport(QStringLiteral("reset")), L10nRuntime::text(K::networkDetail, {QStringLiteral("reset")})},
        {CloudAPIError::notConfigured(), L10nRuntime::text(K::notConfigured)},
        {CloudAPIError::make(50301, QStringLiteral("server says"), QStringLiteral("r"), 10),
         L10nRuntime::text(K::maintenance)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.error.errorDescription(), c.expected) << c.expected.toStdString();
}

TEST(CloudEndpointsTest, ResolvesOnlySecureBases)
{
    using F = CloudEndpoints::ResolveFailure;
    struct Case {
        std::optional<QString> api;
        std::optional<QString> trade;
        std::variant<QString, F> expected; // the API base, or the failure
    };
    // Outer whitespace and trailing slashes are dropped and the scheme is lowercased. An
    // unexpanded "$(...)" counts as not set: that is a failure for the API base but harmless for
    // the optional trade base. When both addresses are bad, the API base's failure is the one
    // reported.
    const QList<Case> cases = {
        {QStringLiteral("https://api.example.com//"), {}, QStringLiteral("https://api.example.com")},
        {QStringLiteral(" https://api.example.com/base/\n"), {}, QStringLiteral("https://api.example.com/base")},
        {QStringLiteral("HTTPS://api.example.com"), {}, QStringLiteral("https://api.example.com")},
        {std::nullopt, {}, F::missingAPIBase},
        {QStringLiteral("  "), {}, F::missingAPIBase},
        {QStringLiteral("https://$(CLOUD_HOST)"), {}, F::missingAPIBase},
        {QStringLiteral("http://api.example.com"), {}, F::insecureAPIBase},
        {QStringLiteral("ftp://api.example.com"), {}, F::invalidAPIBase},
        {QStringLiteral("https://"), {}, F::invalidAPIBase},
        {QStringLiteral("http://x"), QStringLiteral("nonsense"), F::insecureAPIBase},
        {QStringLiteral("https://api.example.com"), QStringLiteral("http://shop.example.com"), F::invalidTradeBaseURL},
        {QStringLiteral("https://api.example.com"), QStringLiteral("$(TRADE)"), QStringLiteral("https://api.example.com")},
    };
    for (const Case &c : cases) {
        // Every key but the API base's is answered with the trade value.
        const auto result = CloudEndpoints::resolve([&](const QString &key) -> std::optional<QString> {
            return key == QLatin1String("KadrelCloudAPIBaseURL") ? c.api : c.trade;
        });
        SCOPED_TRACE(c.api.value_or(QStringLiteral("<none>")).toStdString());
        if (const auto *base = std::get_if<QString>(&c.expected)) {
            // Asserted first, because std::get throws when the variant holds the other
            // alternative.
            ASSERT_TRUE(std::holds_alternative<CloudEndpoints>(result));
            EXPECT_EQ(std::get<CloudEndpoints>(result).apiBaseURL.toString(), *base);
        } else {
            ASSERT_TRUE(std::holds_alternative<F>(result));
            EXPECT_EQ(std::get<F>(result), std::get<F>(c.expected));
        }
    }

    // The trade base has a path and a trailing slash: pages are appended below "/pay" with a
    // single slash between.
    const auto withTrade = CloudEndpoints::resolve([](const QString &key) -> std::optional<QString> {
        return key == QLatin1String("KadrelCloudAPIBaseURL") ? QStringLiteral("https://api.example.com")
                                                             : QStringLiteral("https://shop.example.com/pay/");
    });
    const auto &endpoints = std::get<CloudEndpoints>(withTrade);
    EXPECT_EQ(endpoints.purchaseURL()->toString(), QStringLiteral("https://shop.example.com/pay/buy"));
    EXPECT_EQ(endpoints.rechargeURL()->toString(), QStringLiteral("https://shop.example.com/pay/recharge"));
    EXPECT_EQ(endpoints.termsURL()->toString(), QStringLiteral("https://shop.example.com/pay/terms"));
    // Without a trade base resolving still succeeds, but there is no purchase URL.
    EXPECT_FALSE(std::get<CloudEndpoints>(CloudEndpoints::resolve([](const QString &key) -> std::optional<QString> {
                     if (key == QLatin1String("KadrelCloudAPIBaseURL"))
                         return QStringLiteral("https://api.example.com");
                     return std::nullopt;
                 })).purchaseURL());

    // The build's own table: empty by default, so this build has no cloud client.
    BuildInfo::overrideForTesting({{QStringLiteral("KadrelCloudAPIBaseURL"), QString()}});
    EXPECT_TRUE(std::holds_alternative<F>(CloudEndpoints::resolveFromBuild()));
    BuildInfo::overrideForTesting({{QStringLiteral("KadrelCloudAPIBaseURL"), QStringLiteral("https://a.example.com")}});
    EXPECT_TRUE(std::holds_alternative<CloudEndpoints>(CloudEndpoints::resolveFromBuild()));
    // Replaces the table set above, so that its address does not carry over into later tests of
    // the same process.
    BuildInfo::overrideForTesting({});
}
