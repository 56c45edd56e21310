/*
 * Pins down the choices that come before an argument list is written: codec and container, whether
 * hardware can be used, how settings are carried out, which quality hints to show, and audio
 * names. Settings come from custom() or ofType(), sources from video(), and a null source pointer
 * stands for a recording that is not known yet. Each answer is checked on its own, with no plan
 * built and no process started. The hardware expectations hold for Linux.
 */
#include "ExportTestSources.h"

#include "Planning/ExportParamsBuilder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace ExportTestSources;
namespace B = ExportParamsBuilder;

// Settings that follow the source still need an answer when there is no source: h264 in mp4.
TEST(ExportParamsBuilderDecisionsTest, ResolvedCodecAndContainer)
{
    auto s = custom();
    EXPECT_EQ(B::resolvedCodec(s, nullptr), ResolvedVideoCodec::h264);
    EXPECT_EQ(B::resolvedContainer(s, nullptr), ExportFormat::mp4);
    EXPECT_TRUE(B::supportsFollowSource(nullptr));

    // ProRes decides the container too: mp4 is asked for here, yet mov comes out.
    const VideoInfo prores = video("prores", 1920, 1080, 25, "yuv422p10le", "mov");
    s.format = ExportFormat::mp4;
    EXPECT_EQ(B::resolvedCodec(s, &prores), ResolvedVideoCodec::prores);
    EXPECT_EQ(B::resolvedContainer(s, &prores), ExportFormat::mov);
    EXPECT_TRUE(B::isProResSource(&prores));

    // The source's codec name is matched without regard to case, but only in known spellings.
    // "HEVC" is followed as hevc, while "h265" is not recognised and falls back to h264.
    const VideoInfo upper = video("HEVC", 1920, 1080, 25);
    EXPECT_EQ(B::resolvedCodec(s, &upper), ResolvedVideoCodec::hevc);
    const VideoInfo h265 = video("h265", 1920, 1080, 25);
    EXPECT_EQ(B::resolvedCodec(s, &h265), ResolvedVideoCodec::h264);
    const VideoInfo vp9 = video("vp9", 1920, 1080, 25);
    EXPECT_FALSE(B::supportsFollowSource(&vp9));
    // An explicit codec wins over the source, so the ProRes recording no longer matters.
    s.codec = ExportCodec::av1;
    EXPECT_EQ(B::resolvedCodec(s, &prores), ResolvedVideoCodec::av1);

    // When following an h264 source, its file extension picks the container: mov in either case
    // stays mov, while mp4, m4v and mkv give mp4.
    s = custom();
    for (auto [ext, expected] : {std::pair{"mov", ExportFormat::mov}, {"MOV", ExportFormat::mov},
                                 {"mp4", ExportFormat::mp4}, {"m4v", ExportFormat::mp4}, {"mkv", ExportFormat::mp4}}) {
        const VideoInfo v = video("h264", 1920, 1080, 25, "yuv420p", ext);
        EXPECT_EQ(B::resolvedContainer(s, &v), expected) << ext;
    }
    EXPECT_FALSE(B::supportsHardwarePath(ResolvedVideoCodec::av1));
    EXPECT_FALSE(B::supportsHardwarePath(ResolvedVideoCodec::prores)); // no VideoToolbox on Linux
    EXPECT_TRUE(B::supportsHardwarePath(ResolvedVideoCodec::hevc));
}

TEST(ExportParamsBuilderDecisionsTest, ExecutionModes)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    // Copying types are structured even with parameter version 0; the version counts for custom
    // settings, where 1 selects the legacy mode below.
    auto master = ofType(ExportType::master);
    master.paramVersion = 0;
    EXPECT_EQ(B::executionMode(master, &src, "aac"), ExportExecutionMode::structured);

    auto legacy = custom();
    legacy.paramVersion = 1;
    EXPECT_EQ(B::executionMode(legacy, &src, "aac"), ExportExecutionMode::legacySettings);

    auto fresh = custom();
    fresh.resolvedSnapshots = ResolvedExportSnapshots{}; // stale snapshots do not matter
    EXPECT_EQ(B::executionMode(fresh, &src, "aac"), ExportExecutionMode::structured);

    // An unknown preset cannot be planned from its settings, so it depends on a frozen snapshot
    // and reports when there is none.
    auto unknown = ofType(ExportType::unknownPreset);
    EXPECT_EQ(B::executionMode(unknown, &src, "aac"), ExportExecutionMode::snapshotMissing);

    // A complete snapshot whose only path needs nvenc. Without an availability check that path is
    // not accepted; with one that approves nvenc the same snapshot replays.
    ResolvedExportSnapshots snap;
    snap.version = 1;
    snap.sourceSignature = SourceSignature::make(&src, "aac");
    snap.hardwareEnabled = true;
    snap.engineOrder = {HardwareEngine::nvenc};
    snap.paths = {{ResolvedPathKind::hardware, HardwareEngine::nvenc, {"-c:v", "h264_nvenc"}, true}};
    snap.isComplete = true;
    unknown.resolvedSnapshots = snap;
    EXPECT_EQ(B::executionMode(unknown, &src, "aac"), ExportExecutionMode::snapshotUnusable);
    EXPECT_EQ(B::executionMode(unknown, &src, "aac", [](HardwareEngine e) { return e == HardwareEngine::nvenc; }),
              ExportExecutionMode::snapshot);
    // The signature was made with aac, so opus means another source. This is reported as
    // sourceChanged even though, without an availability check, the snapshot was unusable as well.
    EXPECT_EQ(B::executionMode(unknown, &src, "opus"), ExportExecutionMode::sourceChanged);
    unknown.resolvedSnapshots->isComplete = false;
    EXPECT_EQ(B::executionMode(unknown, &src, "aac"), ExportExecutionMode::snapshotUnusable);

    // Custom settings are normally structured, but preserved raw settings, even an empty object,
    // make them depend on a snapshot.
    auto raw = custom();
    raw.preservedRawSettings = nlohmann::json::object();
    EXPECT_EQ(B::executionMode(raw, &src, "aac"), ExportExecutionMode::snapshotMissing);
}

TEST(ExportParamsBuilderDecisionsTest, TranscodeHints)
{
    using H = TranscodeHint;
    // The hint carries source and target depth: 12 bits become 8 for hevc but 10 for av1. ProRes
    // loses nothing worth a hint here.
    auto v = video("hevc", 1920, 1080, 30, "yuv444p12le");
    EXPECT_EQ(B::transcodeHints(ResolvedVideoCodec::hevc, &v), (QList<H>{H::highBitDepth(12, 8), H::chroma444()}));
    EXPECT_EQ(B::transcodeHints(ResolvedVideoCodec::av1, &v), (QList<H>{H::highBitDepth(12, 10), H::chroma444()}));
    EXPECT_TRUE(B::transcodeHints(ResolvedVideoCodec::prores, &v).isEmpty());
    // Ten bits fit av1 unchanged. For h264 the loss has a hint of its own, tenBit(), instead of
    // highBitDepth().
    v = video("hevc", 1920, 1080, 30, "yuv420p10le");
    EXPECT_TRUE(B::transcodeHints(ResolvedVideoCodec::av1, &v).isEmpty());
    EXPECT_EQ(B::transcodeHints(ResolvedVideoCodec::h264, &v), (QList<H>{H::tenBit()}));
    // An unreadable pixel format name gives only the unknown hint; the depth of 12 set beside it
    // adds no second one.
    v = video("hevc", 1920, 1080, 30, "weird_format");
    v.bitDepth = 12;
    EXPECT_EQ(B::transcodeHints(ResolvedVideoCodec::h264, &v), (QList<H>{H::unknownPixelFormat()}));
    EXPECT_TRUE(B::transcodeHints(ResolvedVideoCodec::h264, nullptr).isEmpty());
    EXPECT_FALSE(H::highBitDepth(12, 8).parameterText().isEmpty());
}

TEST(ExportParamsBuilderDecisionsTest, SizesAudioAndExtensions)
{
    // The short edge is the smaller dimension, 1080 here. A square does not count as portrait, and
    // a zero dimension means the edge is unknown, not 0.
    const VideoInfo portrait = video("h264", 1080, 1920, 30);
    EXPECT_EQ(B::sourceShortEdge(&portrait), 1080);
    EXPECT_TRUE(B::sourceIsPortrait(portrait));
    EXPECT_FALSE(B::sourceIsPortrait(video("h264", 1080, 1080, 30)));
    EXPECT_EQ(B::sourceShortEdge(nullptr), std::nullopt);
    const VideoInfo zero = video("h264", 0, 1080, 30);
    EXPECT_EQ(B::sourceShortEdge(&zero), std::nullopt);
    // The requested size is compared with the short edge: 2160 exceeds 1080, 720 does not. Without
    // a source nothing can be called an upscale.
    auto s = custom();
    s.size = 2160;
    EXPECT_TRUE(B::isUpscale(s, &portrait));
    s.size = 720;
    EXPECT_FALSE(B::isUpscale(s, &portrait));
    EXPECT_FALSE(B::isUpscale(s, nullptr));

    EXPECT_TRUE(B::isLosslessAudio("FLAC"));
    EXPECT_TRUE(B::isLosslessAudio("pcm_s24be"));
    EXPECT_FALSE(B::isLosslessAudio("aac"));
    EXPECT_TRUE(B::containerSupports("pcm_s24le", ExportFormat::mov));
    EXPECT_FALSE(B::containerSupports("pcm_s24le", ExportFormat::mp4));
    EXPECT_TRUE(B::containerSupports("EAC3", ExportFormat::mp4));

    // Unlike the two checks above, this lookup is case-sensitive: "AAC" misses the table and gets
    // .mka, as do big-endian PCM and an empty name.
    EXPECT_EQ(B::audioFileExtension("aac"), ".aac");
    EXPECT_EQ(B::audioFileExtension("AAC"), ".mka");
    EXPECT_EQ(B::audioFileExtension("pcm_s16le"), ".wav");
    EXPECT_EQ(B::audioFileExtension("pcm_s16be"), ".mka");
    EXPECT_EQ(B::audioFileExtension("alac"), ".m4a");
    EXPECT_EQ(B::audioFileExtension("vorbis"), ".ogg");
    EXPECT_EQ(B::audioFileExtension(""), ".mka");
}

TEST(ExportParamsBuilderDecisionsTest, HardwareEncoderNamesAreTheVaapiOnes)
{
    // An empty name means there is no hardware encoder, which agrees with supportsHardwarePath()
    // refusing av1 and prores.
    EXPECT_EQ(ExportParamsBuilder::hardwareEncoderName(ResolvedVideoCodec::h264), "h264_vaapi");
    EXPECT_EQ(ExportParamsBuilder::hardwareEncoderName(ResolvedVideoCodec::hevc), "hevc_vaapi");
    EXPECT_TRUE(ExportParamsBuilder::hardwareEncoderName(ResolvedVideoCodec::av1).isEmpty());
    EXPECT_TRUE(ExportParamsBuilder::hardwareEncoderName(ResolvedVideoCodec::prores).isEmpty());
}
