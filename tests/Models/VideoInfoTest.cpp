/*
 * Checks how VideoInfo is written to JSON, read back and turned into a SourcePixelFormat. The
 * decoding tests start from one filled sample, serialize it, then spoil one key at a time, so a
 * failure points at that key.
 */
#include "Models/VideoInfo.h"

#include <gtest/gtest.h>

namespace {

VideoInfo sample()
{
    VideoInfo info;
    info.fileName = QStringLiteral("a.mov");
    info.filePath = QStringLiteral("/v/a.mov");
    info.duration = 12.5;
    info.width = 1920;
    info.height = 1080;
    info.format = QStringLiteral("mov");
    info.frameRate = 30000.0 / 1001.0;
    // Larger than 32 bits can hold, so the round trip fails if the size is narrowed on the way.
    info.fileSize = 5'000'000'000LL;
    info.rotation = 90;
    info.audioStartTime = 0.02;
    info.audioDuration = 12.4;
    info.colorSpace = QStringLiteral("bt709");
    info.colorRange = QStringLiteral("tv");
    info.bitDepth = 10;
    info.codecName = QStringLiteral("prores");
    info.pixFmt = QStringLiteral("yuv422p10le");
    info.audioCodecName = QStringLiteral("aac");
    info.audioBitrateKbps = 128;
    info.profile = QStringLiteral("HQ");
    return info;
}

TEST(VideoInfo, RoundTripsThroughJsonInDeclaredOrder)
{
    const VideoInfo info = sample();
    const nlohmann::ordered_json json = info.toJson();
    // Only ordered_json keeps insertion order; a plain nlohmann::json would sort the keys.
    EXPECT_EQ(json.begin().key(), "fileName");
    EXPECT_EQ((--json.end()).key(), "profile");
    EXPECT_EQ(VideoInfo::fromJson(nlohmann::json::parse(json.dump())), info);
}

TEST(VideoInfo, AudioBitrateIsOptionalEverythingElseRequired)
{
    VideoInfo info = sample();
    info.audioBitrateKbps.reset();
    nlohmann::json json = nlohmann::json::parse(info.toJson().dump());
    EXPECT_FALSE(json.contains("audioBitrateKbps"));
    EXPECT_EQ(VideoInfo::fromJson(json).audioBitrateKbps, std::nullopt);

    // The bitrate is already absent here and decoded fine above, so a throw comes from the erased
    // key alone.
    for (const char *key : {"profile", "fileName", "rotation", "fileSize", "audioDuration"}) {
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_THROW(VideoInfo::fromJson(missing), VideoInfoDecodeError) << key;
    }
}

TEST(VideoInfo, WrongTypesFailTheDecode)
{
    const nlohmann::json good = nlohmann::json::parse(sample().toJson().dump());
    // Nothing is coerced: numeric strings, fractions for whole numbers, booleans and null are
    // refused. The optional bitrate may be absent but not mistyped, and 1e12 is refused although
    // whole, being beyond a 32-bit width.
    const std::vector<std::pair<const char *, nlohmann::json>> cases = {
        {"width", "1920"},      {"width", 19.5},         {"fileName", 3},           {"duration", "12"},
        {"fileSize", nullptr},  {"audioBitrateKbps", "128"}, {"rotation", true},   {"width", 1e12},
    };
    for (const auto &[key, value] : cases) {
        nlohmann::json bad = good;
        bad[key] = value;
        try {
            VideoInfo::fromJson(bad);
            ADD_FAILURE() << key << " = " << value.dump() << " decoded";
        } catch (const VideoInfoDecodeError &error) {
            // The error text must name the offending key.
            EXPECT_NE(std::string(error.what()).find(key), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(VideoInfo::fromJson(nlohmann::json::array()), VideoInfoDecodeError);
}

TEST(VideoInfo, SourcePixelFormatUsesItsFields)
{
    VideoInfo info;
    info.pixFmt = QStringLiteral("yuvj420p");
    info.colorRange = QStringLiteral("tv");
    info.profile = QStringLiteral("Main 10");
    const SourcePixelFormat format = info.sourcePixelFormat();
    // The j in yuvj420p means full range, yet the explicit "tv" wins.
    EXPECT_EQ(format.chroma, ChromaSubsampling::chroma420);
    EXPECT_FALSE(format.isFullRange);
    EXPECT_EQ(format.bitDepth, 8);
}

} // namespace
