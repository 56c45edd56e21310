/*
 * Reads AppConfiguration from JSON text through the nlohmann conversion and writes it back. Absent
 * top-level keys take defaults, while an incomplete or mistyped nested record makes the whole read
 * throw. Writing blanks the secret keys, yet reading still accepts them. The last test checks the
 * whole-second timestamp parser and formatter by themselves.
 */
#include "Models/Config/AppConfiguration.h"

#include "Foundation/Iso8601WholeSeconds.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Throws both for malformed text and for JSON that does not fit the configuration.
AppConfiguration decode(const std::string &text)
{
    return nlohmann::json::parse(text).get<AppConfiguration>();
}

// Only nlohmann exceptions count as a refusal. An exception of another type escapes and fails the
// test, so the conversion has to report bad values as nlohmann ones.
bool decodes(const std::string &text)
{
    try {
        decode(text);
        return true;
    } catch (const nlohmann::json::exception &) {
        return false;
    }
}

} // namespace

TEST(AppConfiguration, EmptyObjectReadsAsVersionThreeWithDefaults)
{
    const AppConfiguration c = decode("{}");
    EXPECT_EQ(c.version, 3);
    EXPECT_EQ(c.appearance, AppearanceMode::dark);
    EXPECT_EQ(c.shortcuts, Shortcuts());
    EXPECT_EQ(c.shortcuts.togglePlay, QStringLiteral("k"));
    EXPECT_EQ(c.shortcuts.nextSegment, QStringLiteral("e"));
    EXPECT_EQ(c.speedPresets, SpeedPreset::defaultPresets());
    EXPECT_EQ(c.activeSpeedPresetIndex, 0);
    EXPECT_EQ(c.subtitleSettings, SubtitleSettings());
    EXPECT_TRUE(c.apiConfig.apiKey.isEmpty());
    EXPECT_FALSE(c.apiConfig.apiKeyValid);
    EXPECT_EQ(c.storage, StorageSettings());
    EXPECT_EQ(c.storage.presignExpirySeconds, 3600);
    // A file without "recognition" keeps the old default back end; a new user starts on the cloud.
    EXPECT_EQ(c.recognition.backend, RecognitionBackend::doubao);
    EXPECT_EQ(AppConfiguration::fresh().recognition.backend, RecognitionBackend::cloud);
    EXPECT_EQ(c.segmentGroups, SegmentGroupSetting::defaults());
    EXPECT_TRUE(c.exportSpecFolderNames.isEmpty());
    EXPECT_FALSE(c.landscapeSwapsSubtitleAndSegments);
    // Null counts as absent.
    EXPECT_EQ(decode(R"({"appearance": null, "version": null})").version, 3);
}

TEST(AppConfiguration, FreshRoundTripsAndWritesEverySecretEmpty)
{
    AppConfiguration c = AppConfiguration::fresh();
    // The time has no milliseconds on purpose: timestamps are written in whole seconds, so a
    // fraction would be lost and the round trip below would not compare equal.
    c.fileHistory = {{QStringLiteral("/v/a.mp4"), QStringLiteral("a.mp4"),
                      QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC)}};
    c.exportSpecFolderNames.insert(QStringLiteral("proxy"), QStringLiteral("Proxies"));
    c.hiddenExportPresets = {QStringLiteral("kadrel.builtin.p02")};
    const nlohmann::json json = c;
    // Counts the top-level keys, so adding or dropping a written field means changing this number.
    EXPECT_EQ(json.size(), 16u);
    EXPECT_EQ(json["fileHistory"][0]["timestamp"], "2025-03-01T08:15:30Z");
    EXPECT_EQ(json.get<AppConfiguration>(), c);

    // Each value ends in "secret" for the search through the dump below.
    c.apiConfig.apiKey = QStringLiteral("doubao-secret");
    c.storage.oss.accessKeySecret = QStringLiteral("oss-secret");
    c.storage.tos.secretAccessKey = QStringLiteral("tos-secret");
    c.cloud.apiKey = QStringLiteral("cloud-secret");
    const nlohmann::json withSecrets = c;
    EXPECT_EQ(withSecrets["apiConfig"]["apiKey"], "");
    EXPECT_EQ(withSecrets["storage"]["oss"]["accessKeySecret"], "");
    EXPECT_EQ(withSecrets["storage"]["tos"]["secretAccessKey"], "");
    EXPECT_EQ(withSecrets["cloud"]["apiKey"], "");
    // Looks for lower-case secret followed by a closing quote, which is how each of the values set
    // above would end. The key names do not match: accessKeySecret has a capital S, and in
    // secretAccessKey more letters follow.
    EXPECT_EQ(withSecrets.dump().find("secret\""), std::string::npos);

    // A file written before the secrets left it still gives its key.
    EXPECT_EQ(decode(R"({"apiConfig": {"apiKey": "old", "apiKeyValid": true}})").apiConfig.apiKey,
              QStringLiteral("old"));
}

TEST(AppConfiguration, StrictNestedRecordsFailTheWholeFile)
{
    // Each record starts complete and loses one key, so that key alone can be the cause of the
    // failure.
    nlohmann::json shortcuts = Shortcuts();
    shortcuts.erase("rewind");
    nlohmann::json preset = SpeedPreset::defaultPresets().constFirst();
    preset.erase("wheel");
    nlohmann::json overlay = SubtitleSettings();
    overlay.erase("onlySegmentSubtitle");
    // In nlohmann brace lists, a list made up of pairs that start with text becomes an object and
    // other lists become arrays. The extra braces around a fileHistory entry therefore make an
    // array of one object. The preset uses json::array, because braces around a single json value
    // may be taken as a copy of it.
    const std::vector<std::pair<std::string, nlohmann::json>> failing{
        {"shortcut missing", {{"shortcuts", shortcuts}}},
        {"speed preset without wheel", {{"speedPresets", nlohmann::json::array({preset})}}},
        {"overlay missing key", {{"subtitleSettings", overlay}}},
        {"appearance auto", {{"appearance", "auto"}}},
        {"version as text", {{"version", "5"}}},
        {"fractional timestamp",
         {{"fileHistory", {{{"filePath", "/a"}, {"fileName", "a"}, {"timestamp", "2025-03-01T08:15:30.5Z"}}}}}},
        {"timestamp without zone",
         {{"fileHistory", {{{"filePath", "/a"}, {"fileName", "a"}, {"timestamp", "2025-03-01T08:15:30"}}}}}},
        {"unit in upper case", {{"speedPresets", {{{"name", ""}, {"fastForward", {{"amount", 1}, {"unit", "Frames"}}},
                                                    {"rewind", {{"amount", 1}, {"unit", "frames"}}},
                                                    {"wheel", {{"amount", 1}, {"unit", "frames"}}}}}}}},
        {"folder name not text", {{"exportSpecFolderNames", {{"proxy", 3}}}}},
        {"storage without tos", {{"storage", {{"kind", "aliyun-oss"}, {"oss", OSSConfig()}, {"presignExpirySeconds", 1}}}}},
        {"not an object", nlohmann::json::array()},
    };
    for (const auto &[label, json] : failing)
        EXPECT_FALSE(decodes(json.dump())) << label;

    // A zone other than Z reads, as the same instant.
    const auto stamped = decode(
        R"({"fileHistory": [{"filePath": "/a", "fileName": "a", "timestamp": "2025-03-01T16:15:30+08:00"}]})");
    // 16:15:30 at +08:00 is 8 hours ahead of UTC, hence 08:15:30.
    EXPECT_EQ(stamped.fileHistory.constFirst().timestamp, QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC));
}

TEST(AppConfiguration, GroupsAreNormalisedAndEmptyPresetListStaysEmpty)
{
    // The list is always brought to one group per letter from A to Z. "b" is read as B and its
    // colour becomes "#12AB34"; the second B is ignored because the first wins, and "1" is dropped
    // as no letter. Q keeps its folder name without the outer spaces.
    const AppConfiguration c = decode(R"({
        "speedPresets": [],
        "segmentGroups": [{"letter": "b", "colorHex": "12ab34"}, {"letter": "B", "colorHex": "#FFFFFF"},
                          {"letter": "1"}, {"letter": "Q", "folderName": "  Intro "}]
    })");
    // An empty list is a choice and stays empty; only an absent key brings the default presets.
    EXPECT_TRUE(c.speedPresets.isEmpty());
    ASSERT_EQ(c.segmentGroups.size(), 26);
    // Index 1 is B, 16 is Q, and 0 is A, which the JSON does not mention and so has its defaults.
    EXPECT_EQ(c.segmentGroups.at(1).colorHex, QStringLiteral("#12AB34"));
    EXPECT_EQ(c.segmentGroups.at(16).folderName, QStringLiteral("Intro"));
    EXPECT_EQ(c.segmentGroups.at(0), SegmentGroupSetting(QStringLiteral("A")));
}

TEST(AppConfiguration, AppearanceImagesAndOrder)
{
    // The parentheses around the list keep the macro from splitting it at its commas.
    EXPECT_EQ(allCases<AppearanceMode>(),
              (QList<AppearanceMode>{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark}));
    EXPECT_EQ(AppearanceModes::systemImage(AppearanceMode::system), QStringLiteral("circle.lefthalf.filled"));
    EXPECT_EQ(AppearanceModes::systemImage(AppearanceMode::light), QStringLiteral("sun.max"));
    EXPECT_EQ(AppearanceModes::systemImage(AppearanceMode::dark), QStringLiteral("moon"));
}

TEST(Iso8601WholeSeconds, AcceptsOnlyWholeSecondsWithAZone)
{
    const QDateTime instant(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC);
    // Milliseconds are cut, not rounded: 30.999 seconds still prints as 30.
    EXPECT_EQ(Iso8601WholeSeconds::format(instant.addMSecs(999)), QStringLiteral("2025-03-01T08:15:30Z"));
    EXPECT_EQ(Iso8601WholeSeconds::parse(QStringLiteral("2025-03-01T08:15:30Z")), instant);
    // 03:15:30 at five hours behind UTC is 08:15:30Z.
    EXPECT_EQ(Iso8601WholeSeconds::parse(QStringLiteral("2025-03-01T03:15:30-05:00")), instant);
    // Even a fraction of zeros is refused, as are a space in place of T, a day that does not
    // exist, a missing zone and an offset of 24 hours.
    for (const char *bad : {"2025-03-01T08:15:30.000Z", "2025-03-01 08:15:30Z", "2025-02-30T08:15:30Z",
                            "2025-03-01T08:15:30", "2025-03-01T08:15:30+24:00", ""})
        EXPECT_FALSE(Iso8601WholeSeconds::parse(QString::fromLatin1(bad))) << bad;
}
