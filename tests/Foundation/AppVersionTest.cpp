/*
 * Pins down how version fields, update feed addresses and project links are accepted or refused.
 * Tables drive the two parsers on raw text, then replaced build information shows
 * AppVersion::current() giving results by the same rules. That replacement outlives the call that
 * sets it, so the test using it has to put an empty set back at its end.
 */
#include "Foundation/AppLinks.h"
#include "Foundation/AppVersion.h"
#include "Foundation/BuildInfo.h"

#include <gtest/gtest.h>

TEST(AppVersionTest, BuildNumberParsing)
{
    // Zero doubles as the result for text that is no build number. The whole string has to be an
    // ASCII integer with an optional sign, so "12a" gives 0 rather than 12, and a value one past
    // the qint64 maximum gives 0 instead of wrapping.
    const struct {
        const char *text;
        qint64 build;
    } cases[] = {
        {"42", 42},         {"007", 7},         {"+5", 5},    {"-3", -3}, {"12a", 0}, {"", 0},
        {"1.2", 0},         {" 1", 0},          {"+", 0},     {"٣", 0},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AppVersion::parseBuild(QString::fromUtf8(c.text)), c.build);
    }
}

TEST(AppVersionTest, FeedAddressesMustBeHttps)
{
    const struct {
        const char *text;
        bool accepted;
    } cases[] = {
        {"https://updates.example.com/manifest.json", true},
        {"HTTPS://updates.example.com/manifest.json", false},
        {"Https://updates.example.com/", false},
        {"http://updates.example.com/manifest.json", false},
        {"https:///no-host", false},
        {"https://", false},
        {"ftp://example.com/x", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = AppVersion::allowedURL(QString::fromUtf8(c.text));
        EXPECT_EQ(url.has_value(), c.accepted);
        if (url) {
            EXPECT_EQ(url->toString(), QString::fromUtf8(c.text));
        }
    }
    EXPECT_FALSE(AppVersion::allowedURL(std::nullopt));
}

TEST(AppVersionTest, ReadsTheBuildInformation)
{
    // The leading zero in "0120" must not make it octal: the build is 120. The mirror is plain
    // http, so it is dropped while the feed beside it stays.
    BuildInfo::overrideForTesting({
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4.2")},
        {QStringLiteral("CFBundleVersion"), QStringLiteral("0120")},
        {QStringLiteral("KadrelUpdateFeedURL"), QStringLiteral("https://a.example.com/feed.json")},
        {QStringLiteral("KadrelUpdateMirrorURL"), QStringLiteral("http://b.example.com/feed.json")},
    });
    const AppVersion version = AppVersion::current();
    EXPECT_EQ(version.shortVersion, QStringLiteral("1.4.2"));
    EXPECT_EQ(version.build, 120);
    ASSERT_TRUE(version.feedURL);
    EXPECT_EQ(version.feedURL->host(), QStringLiteral("a.example.com"));
    EXPECT_FALSE(version.mirrorURL);
    EXPECT_EQ(AppVersion::current(), version);
    AppVersion changed = version;
    changed.build = 121;
    EXPECT_NE(changed, version);

    // With keys absent or unreadable, current() still returns a usable value: version "0", build 0
    // and no feed.
    BuildInfo::overrideForTesting({{QStringLiteral("CFBundleVersion"), QStringLiteral("7b")}});
    const AppVersion bare = AppVersion::current();
    EXPECT_EQ(bare.shortVersion, QStringLiteral("0"));
    EXPECT_EQ(bare.build, 0);
    EXPECT_FALSE(bare.feedURL);
    BuildInfo::overrideForTesting({});
}

TEST(AppVersionTest, LinksAreHttps)
{
    for (const QUrl &url : {AppLinks::website(), AppLinks::repository(), AppLinks::releases()}) {
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    }
    EXPECT_EQ(AppLinks::releases().toString(), AppLinks::repository().toString() + QStringLiteral("/releases"));
}
