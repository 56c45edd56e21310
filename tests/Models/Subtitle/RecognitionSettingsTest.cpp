/*
 * Pins down the stored texts, defaults and JSON rules of the recognition, storage and cloud
 * settings. Decoding cases run through tryDecode, which turns a JSON exception into an empty
 * optional, so a refusal can be tested like a plain false. Recognition and cloud settings accept
 * an empty object and fill in defaults, whereas storage settings refuse one that lacks its tos
 * part. Storage secrets and the cloud API key are written as empty strings, so settings holding
 * them do not survive a round trip unchanged.
 */
#include "Models/Cloud/CloudConfig.h"
#include "Models/Cloud/StorageSettings.h"
#include "Models/Subtitle/RecognitionSettings.h"
#include "Models/Subtitle/SubtitleRecognitionRequest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Catches only the JSON library's own exceptions; one of another type would escape and fail the
// test.
template <typename T>
std::optional<T> tryDecode(const nlohmann::json &json)
{
    try {
        return json.get<T>();
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

} // namespace

TEST(RecognitionSettings, EnumerationTextsAndOrder)
{
    // These texts are what the JSON holds, so changing one would make settings already stored
    // under it unreadable or fall back.
    EXPECT_EQ(rawValue(StorageKind::volcengineTOS), QStringLiteral("volcengine-tos"));
    EXPECT_EQ(rawValue(StorageKind::aliyunOSS), QStringLiteral("aliyun-oss"));
    // The lists are compared element by element, so the order of the cases is fixed here as well
    // as their number.
    EXPECT_EQ(allCases<RecognitionBackend>(), (QList<RecognitionBackend>{RecognitionBackend::cloud,
                                                                         RecognitionBackend::doubao,
                                                                         RecognitionBackend::appleSpeech}));
    EXPECT_EQ(fromRawValue<RecognitionBackend>(QStringLiteral("appleSpeech")), RecognitionBackend::appleSpeech);
    EXPECT_FALSE(fromRawValue<RecognitionBackend>(QStringLiteral("Cloud")));
    EXPECT_EQ(rawValue(ManualRecognitionAudioQuality::kbps64), QStringLiteral("64k"));
    EXPECT_EQ(RecognitionAudioQualities::bitrateKbps(RecognitionAudioQuality::kbps32), 32);
    EXPECT_EQ(RecognitionAudioQualities::bitrateKbps(RecognitionAudioQuality::kbps64), 64);
    EXPECT_EQ(RecognitionAudioQualities::defaultFor(RecognitionBackend::cloud), RecognitionAudioQuality::kbps32);
    EXPECT_EQ(RecognitionAudioQualities::defaultFor(RecognitionBackend::doubao), RecognitionAudioQuality::kbps64);
    EXPECT_EQ(RecognitionAudioQualities::defaultFor(RecognitionBackend::appleSpeech), RecognitionAudioQuality::kbps32);
}

TEST(RecognitionSettings, LenientPerKeyButNotPerType)
{
    const auto empty = tryDecode<RecognitionSettings>(nlohmann::json::object());
    // Fatal on purpose: the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, RecognitionSettings());
    EXPECT_EQ(empty->backend, RecognitionBackend::doubao);
    EXPECT_EQ(empty->manualAudioQuality, ManualRecognitionAudioQuality::source);

    // A text that names no known case falls back for that key alone: "whisper" becomes doubao and
    // "128k" becomes 32 kbps, while the valid values beside them are still read.
    const auto fallback = tryDecode<RecognitionSettings>(
        {{"backend", "whisper"}, {"cloudAudioQuality", "128k"}, {"doubaoAudioQuality", "32k"}, {"languageIdentifier", "ja-JP"}});
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->backend, RecognitionBackend::doubao);
    EXPECT_EQ(fallback->cloudAudioQuality, RecognitionAudioQuality::kbps32);
    EXPECT_EQ(fallback->doubaoAudioQuality, RecognitionAudioQuality::kbps32);
    EXPECT_EQ(fallback->languageIdentifier, QStringLiteral("ja-JP"));

    // A value of the wrong JSON type is not forgiven like an unknown text; it fails the whole
    // read.
    EXPECT_FALSE(tryDecode<RecognitionSettings>({{"backend", 1}}));
    EXPECT_FALSE(tryDecode<RecognitionSettings>({{"manualAudioQuality", true}}));

    RecognitionSettings noLanguage;
    const nlohmann::json written = noLanguage;
    EXPECT_FALSE(written.contains("languageIdentifier"));
    EXPECT_EQ(written.get<RecognitionSettings>(), noLanguage);
}

TEST(RecognitionSettings, StorageIsStrictAndSecretsAreNeverWritten)
{
    StorageSettings storage;
    storage.kind = StorageKind::aliyunOSS;
    storage.oss = {QStringLiteral("id"), QStringLiteral("oss-secret"), QStringLiteral("cn"), QStringLiteral("b")};
    storage.tos.secretAccessKey = QStringLiteral("tos-secret");
    const nlohmann::json json = storage;
    // Both secrets are blanked whichever kind is selected, and their keys stay in the object with
    // an empty string.
    EXPECT_EQ(json["oss"]["accessKeySecret"], "");
    EXPECT_EQ(json["tos"]["secretAccessKey"], "");
    EXPECT_EQ(json["kind"], "aliyun-oss");

    // Each refusal below starts from a fresh copy of the same JSON with a single change.
    nlohmann::json withoutTOS = json;
    withoutTOS.erase("tos");
    EXPECT_FALSE(tryDecode<StorageSettings>(withoutTOS));
    // Unlike the recognition backend, an unknown storage kind is refused and not replaced by a
    // default.
    nlohmann::json unknownKind = json;
    unknownKind["kind"] = "s3";
    EXPECT_FALSE(tryDecode<StorageSettings>(unknownKind));
    nlohmann::json fractionalExpiry = json;
    fractionalExpiry["presignExpirySeconds"] = 3600.5;
    EXPECT_FALSE(tryDecode<StorageSettings>(fractionalExpiry));

    // Empty fields are readable as long as their keys are there; whether they are filled is a
    // separate question for isConfigured().
    const auto blank = tryDecode<StorageSettings>(StorageSettings());
    ASSERT_TRUE(blank);
    EXPECT_FALSE(blank->isConfigured());
}

TEST(RecognitionSettings, StorageRules)
{
    StorageSettings storage;
    EXPECT_EQ(storage.missingFields(),
              (QStringList{"AccessKeyId", "SecretAccessKey", "Region", "Bucket"}));
    // Only the bucket is reported: the empty last field is not required, and the cleared oss block
    // is ignored while the kind is still TOS.
    storage.tos = {QStringLiteral("id"), QStringLiteral("s"), QStringLiteral("r"), QString(), QString()};
    storage.oss = {};
    EXPECT_EQ(storage.missingFields(), QStringList{"Bucket"});
    storage.tos.bucket = QStringLiteral(" ");
    EXPECT_TRUE(storage.isConfigured()); // spaces count as filled
    storage.kind = StorageKind::aliyunOSS;
    // Switching the kind makes the cleared oss block the one that counts, and the names follow it:
    // AccessKeySecret here, SecretAccessKey for TOS.
    EXPECT_FALSE(storage.isConfigured());
    EXPECT_EQ(storage.missingFields(), (QStringList{"AccessKeyId", "AccessKeySecret", "Region", "Bucket"}));

    // The expiry is held between 300 and 86400 seconds only when asked for, so 0 gives 300 while
    // the stored 0 stays as it was.
    for (const auto &[stored, clamped] : std::vector<std::pair<qint64, qint64>>{{0, 300}, {100000, 86400}, {3600, 3600}}) {
        storage.presignExpirySeconds = stored;
        EXPECT_EQ(storage.clampedPresignExpiry(), clamped);
        EXPECT_EQ(storage.presignExpirySeconds, stored);
    }

    // Surrounding whitespace goes first, then a single trailing slash, so "//" at the end leaves
    // "/". Text that is blank after trimming means no override.
    const std::vector<std::pair<QString, std::optional<QString>>> endpoints{
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("https://tos.example.com//"), QStringLiteral("https://tos.example.com/")},
        {QStringLiteral("  https://tos.example.com/ \n"), QStringLiteral("https://tos.example.com")},
    };
    for (const auto &[text, expected] : endpoints) {
        TOSConfig tos;
        tos.endpointOverride = text;
        EXPECT_EQ(tos.sanitizedEndpoint(), expected) << text.toStdString();
    }
}

TEST(RecognitionSettings, CloudConfig)
{
    const auto empty = tryDecode<CloudConfig>(nlohmann::json::object());
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, CloudConfig());
    EXPECT_FALSE(tryDecode<CloudConfig>({{"hasAcceptedPrivacy", "yes"}}));
    // A key of nothing but whitespace counts as missing, unlike the bucket above, where a space
    // counts as filled.
    CloudConfig cloud{QStringLiteral(" \n"), true};
    EXPECT_FALSE(cloud.isConfigured());
    cloud.apiKey = QStringLiteral("  key\n");
    EXPECT_EQ(cloud.normalizedAPIKey(), QStringLiteral("key"));
    EXPECT_TRUE(cloud.isConfigured());
    const nlohmann::json json = cloud;
    EXPECT_EQ(json["apiKey"], "");
    EXPECT_EQ(json["hasAcceptedPrivacy"], true);
}

TEST(RecognitionSettings, RequestCarriesItsVideo)
{
    // The path is stored in the job alternative itself, and videoPath() has to find it there.
    const SubtitleRecognitionRequest request{SubtitleRecognitionRequest::CloudResume{QStringLiteral("/v/a.mp4"),
                                                                                     QStringLiteral("k")}};
    EXPECT_EQ(request.videoPath(), QStringLiteral("/v/a.mp4"));
    EXPECT_TRUE(std::holds_alternative<SubtitleRecognitionRequest::CloudResume>(request.job));
}
