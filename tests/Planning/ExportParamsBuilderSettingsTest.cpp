/*
 * Follows whole settings objects through the builder: making them from a plain type, a built-in
 * preset or a user's preset, bringing older ones up to date with rebuild(), and freezing their
 * argument lists into snapshots. The source decides much of the result, such as codec, quality and
 * which hardware paths exist, so the same preset is tried on several sources. Snapshots are
 * compared with the live plan and handed back to executionMode() to show that they can be
 * replayed.
 */
#include "ExportTestSources.h"

#include "Models/Config/UserExportPreset.h"
#include "Planning/ExportParamsBuilder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace ExportTestSources;
namespace B = ExportParamsBuilder;

namespace {

// Lists the engines in path order. Software paths have no engine and drop out, so callers check
// the number of paths separately.
QList<HardwareEngine> enginesOf(const QList<ResolvedPathSnapshot> &paths)
{
    QList<HardwareEngine> out;
    for (const auto &p : paths) {
        if (p.engine)
            out.append(*p.engine);
    }
    return out;
}

// The order expected of the built-in presets' hardware paths, with the local engine first. Paths
// are looked up by index below, so a change here shifts those indexes.
const QList<HardwareEngine> kAllEngines = {HardwareEngine::videotoolbox, HardwareEngine::nvenc, HardwareEngine::qsv,
                                           HardwareEngine::amf};

} // namespace

TEST(ExportParamsBuilderSettingsTest, PlainTypes)
{
    // These types need neither preset nor source. They share one set of defaults, start at
    // parameter version 2 and carry no snapshot.
    for (ExportType t : {ExportType::master, ExportType::audio, ExportType::proxy}) {
        const auto s = B::buildPresetExportParams(t, nullptr);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->type, t);
        EXPECT_EQ(s->codec, ExportCodec::follow);
        EXPECT_EQ(s->preset, EncoderPreset::medium);
        EXPECT_EQ(s->engine, HardwareEngine::videotoolbox);
        EXPECT_TRUE(s->faststart && s->preserveMetadata);
        EXPECT_FALSE(s->useHardwareEncoder);
        EXPECT_EQ(s->paramVersion, 2);
        EXPECT_FALSE(s->resolvedSnapshots.has_value());
    }
    // Types whose values must come from the user or a preset have no plain form, so the builder
    // returns nothing for them.
    for (ExportType t : {ExportType::custom, ExportType::userPreset, ExportType::builtinPreset, ExportType::unknownPreset})
        EXPECT_FALSE(B::buildPresetExportParams(t, nullptr).has_value());
}

TEST(ExportParamsBuilderSettingsTest, FirstBuiltInPresetOnHevcSource)
{
    const VideoInfo hevc = video("hevc", 3840, 2160, 30);
    // The dereference relies on the id being known; an unknown id gives an empty optional, as the
    // end of the next test shows.
    const auto s = *B::buildBuiltInPresetExportParams("kadrel.builtin.p01", &hevc);
    EXPECT_EQ(s.type, ExportType::builtinPreset);
    EXPECT_EQ(s.presetId, "kadrel.builtin.p01");
    EXPECT_EQ(s.crf, 28);
    EXPECT_EQ(s.size, 720);
    EXPECT_EQ(s.audioMode, ExportAudioMode::aac128);
    // This is the general bitrate. The hardware path below runs at 3000k, so its rate comes from
    // the preset's own engine entry and not from here.
    EXPECT_EQ(s.bitrate, 8.0);
    EXPECT_TRUE(s.useHardwareEncoder);
    ASSERT_TRUE(s.resolvedSnapshots.has_value());
    const auto &snap = *s.resolvedSnapshots;
    // Four hardware paths, one for each engine, and the software path last, which makes index 4
    // the software one below.
    EXPECT_EQ(snap.paths.size(), 5);
    EXPECT_EQ(enginesOf(snap.paths), kAllEngines);
    EXPECT_EQ(snap.paths.last().kind, ResolvedPathKind::software);
    EXPECT_EQ(snap.engineOrder, kAllEngines);
    EXPECT_TRUE(snap.hardwareEnabled);
    // The preset is built before the audio codec is known, so neither the snapshot nor its paths
    // may claim to be complete.
    EXPECT_FALSE(snap.isComplete);
    for (const auto &p : snap.paths)
        EXPECT_FALSE(p.isComplete);
    // The local (VA-API) path at 3 Mbit/s.
    EXPECT_FALSE(snap.paths[0].args.contains("-profile:v")); // hevc: no profile
    EXPECT_TRUE(snap.paths[0].args.contains("hevc_vaapi"));
    EXPECT_TRUE(joined(snap.paths[0].args).contains("-b:v 3000k"));
    EXPECT_TRUE(snap.paths[1].args.contains("hevc_nvenc"));
    EXPECT_TRUE(joined(snap.paths[4].args).contains("-crf 28 -preset fast"));
    // No audio codec was passed in, so the signature records an empty one.
    EXPECT_EQ(snap.sourceSignature.audioCodec, "");
    // Creation times are kept to whole seconds.
    EXPECT_EQ(snap.createdAt.time().msec(), 0);
}

TEST(ExportParamsBuilderSettingsTest, BuiltInPresetOnOtherSources)
{
    // The same preset on av1 gets crf 38 in place of 28, since the scales of the encoders differ.
    // The engine order still names four engines although only a software path was made, so it must
    // not be read as a list of paths.
    const VideoInfo av1 = video("av1", 1920, 1080, 30);
    auto s = *B::buildBuiltInPresetExportParams("kadrel.builtin.p01", &av1);
    EXPECT_EQ(s.crf, 38);
    EXPECT_FALSE(s.resolvedSnapshots->hardwareEnabled);
    EXPECT_EQ(s.resolvedSnapshots->paths.size(), 1);
    EXPECT_EQ(s.resolvedSnapshots->paths[0].kind, ResolvedPathKind::software);
    EXPECT_EQ(s.resolvedSnapshots->engineOrder, kAllEngines);

    // ProRes follows to mov; on Linux it has no hardware path, so only software.
    const VideoInfo prores = video("prores", 1920, 1080, 25, "yuv422p10le", "mov");
    s = *B::buildBuiltInPresetExportParams("kadrel.builtin.p01", &prores);
    EXPECT_EQ(s.format, ExportFormat::mov);
    EXPECT_EQ(s.crf, 26);
    EXPECT_EQ(s.resolvedSnapshots->engineOrder, (QList<HardwareEngine>{HardwareEngine::videotoolbox}));
    EXPECT_FALSE(s.resolvedSnapshots->hardwareEnabled);
    ASSERT_EQ(s.resolvedSnapshots->paths.size(), 1);
    EXPECT_TRUE(s.resolvedSnapshots->paths[0].args.contains("prores_ks"));
    EXPECT_EQ(s.resolvedSnapshots->container, ExportFormat::mov);

    // vp9 cannot be followed, so the preset names h264 explicitly instead of leaving the codec at
    // follow.
    const VideoInfo vp9 = video("vp9", 1920, 1080, 30);
    s = *B::buildBuiltInPresetExportParams("kadrel.builtin.p02", &vp9);
    EXPECT_EQ(s.codec, ExportCodec::h264);
    EXPECT_EQ(s.crf, 24);

    // With no source there is nothing to freeze: the codec stays at follow and no snapshot is
    // made.
    s = *B::buildBuiltInPresetExportParams("kadrel.builtin.p03", nullptr);
    EXPECT_FALSE(s.resolvedSnapshots.has_value());
    EXPECT_EQ(s.paramVersion, 2);
    EXPECT_EQ(s.codec, ExportCodec::follow);
    EXPECT_FALSE(B::buildBuiltInPresetExportParams("kadrel.builtin.p09", nullptr).has_value());
}

TEST(ExportParamsBuilderSettingsTest, Rebuild)
{
    // rebuild() returns a new object and leaves s alone, so s can be used again. The limit depends
    // on the codec: 70 becomes 63 for av1 and 51 for h264.
    auto s = custom();
    s.paramVersion = 1;
    s.crf = 70;
    s.codec = ExportCodec::av1;
    EXPECT_EQ(B::rebuild(s, nullptr).crf, 63);
    EXPECT_EQ(B::rebuild(s, nullptr).paramVersion, 2);
    s.codec = ExportCodec::h264;
    EXPECT_EQ(B::rebuild(s, nullptr).crf, 51);
    // Values are also raised to the lower limit, -4 to 0. The av1 speed is limited even though the
    // codec is h264.
    s.crf = -4;
    s.av1Speed = 20;
    EXPECT_EQ(B::rebuild(s, nullptr).crf, 0);
    EXPECT_EQ(B::rebuild(s, nullptr).av1Speed, 13);

    // A master copy does not encode, so its crf passes through unlimited.
    auto master = ofType(ExportType::master);
    master.crf = 70;
    EXPECT_EQ(B::rebuild(master, nullptr).crf, 70);

    // Settings that preserve raw values come back exactly as they were, with version 1 and crf 99
    // kept.
    auto raw = custom();
    raw.paramVersion = 1;
    raw.crf = 99;
    raw.preservedRawSettings = nlohmann::json::object({{"crf", "x"}});
    EXPECT_EQ(B::rebuild(raw, nullptr), raw);

    // Invalid entries go first: a quality of 0 and a bitrate of 900. Of the entries left for one
    // engine the first wins, so 40 stays and 41 is dropped.
    s = custom();
    s.hardwareEngines = {hwQuality(HardwareEngine::nvenc, 0), hwBitrate(HardwareEngine::qsv, 900),
                         hwQuality(HardwareEngine::nvenc, 40), hwQuality(HardwareEngine::nvenc, 41)};
    EXPECT_EQ(B::rebuild(s, nullptr).hardwareEngines, (QList<HardwareEngineSetting>{hwQuality(HardwareEngine::nvenc, 40)}));

    // On a ProRes source neither crf nor av1 speed takes part in encoding, so both stay out of
    // range as given; only the container is corrected to mov.
    const VideoInfo prores = video("prores", 1920, 1080, 25, "yuv422p10le", "mov");
    s = custom();
    s.crf = 70;
    s.av1Speed = 40;
    const auto rebuilt = B::rebuild(s, &prores);
    EXPECT_EQ(rebuilt.format, ExportFormat::mov);
    EXPECT_EQ(rebuilt.crf, 70);
    EXPECT_EQ(rebuilt.av1Speed, 40);
}

TEST(ExportParamsBuilderSettingsTest, StampingAndSnapshots)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    // Stamping leaves a master copy wholly unchanged, including its old parameter version.
    auto master = ofType(ExportType::master);
    master.paramVersion = 1;
    EXPECT_EQ(B::stampSnapshots(master, src, "aac", true), master);

    auto s = custom();
    s.paramVersion = 1;
    s.codec = ExportCodec::h264;
    // The 456 milliseconds are cut off in the stored time, and "AAC" is stored in lower case so
    // that later comparisons with "aac" match.
    const QDateTime now(QDate(2026, 3, 1), QTime(10, 20, 30, 456), Qt::UTC);
    const auto stamped = B::stampSnapshots(s, src, "AAC", true, now);
    ASSERT_TRUE(stamped.resolvedSnapshots.has_value());
    EXPECT_EQ(stamped.paramVersion, 2);
    const auto &snap = *stamped.resolvedSnapshots;
    EXPECT_EQ(snap.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC));
    EXPECT_EQ(snap.sourceSignature.audioCodec, "aac");
    // Hardware is off, so software is the only path. Its completeness comes from the true passed
    // in above.
    ASSERT_EQ(snap.paths.size(), 1);
    EXPECT_TRUE(snap.paths[0].isComplete);
    // The frozen arguments must equal those of the live plan, otherwise a replay would export
    // something else than the settings say.
    EXPECT_EQ(snap.paths[0].args, B::makeStructuredPlan(s, &src, "AAC", false).effectiveArgs());

    // Hardware without downgrade: hardware paths only.
    s.useHardwareEncoder = true;
    s.hardwareEngines = {hwQuality(HardwareEngine::qsv, 50), hwQuality(HardwareEngine::videotoolbox, 50)};
    // Paths keep the order of the entries in the settings, here qsv before videotoolbox, not the
    // order of kAllEngines.
    auto made = B::makeResolvedSnapshots(s, &src, "aac", true, now);
    EXPECT_EQ(enginesOf(made.paths), (QList<HardwareEngine>{HardwareEngine::qsv, HardwareEngine::videotoolbox}));
    EXPECT_EQ(made.paths.size(), 2);
    EXPECT_TRUE(made.paths[1].args.contains("h264_vaapi"));
    // qsv is listed first but passed over: without an availability check the local engine's path
    // is the one chosen.
    EXPECT_EQ(made.selectedPath(&src, "aac")->engine, HardwareEngine::videotoolbox);
    // A stamped-complete snapshot replays for unknown-preset settings.
    auto unknown = s;
    unknown.type = ExportType::unknownPreset;
    unknown.paramVersion = 2;
    unknown.resolvedSnapshots = made;
    EXPECT_EQ(B::executionMode(unknown, &src, "aac"), ExportExecutionMode::snapshot);
}

TEST(ExportParamsBuilderSettingsTest, UserPresetConversion)
{
    UserExportPreset preset;
    preset.id = "kadrel.user.1";
    preset.name = "Web";
    preset.format = ExportFormat::mov;
    preset.size = 720;
    preset.fps = 30;
    preset.codec = ExportCodec::hevc;
    preset.crf = 80;
    preset.keyframeSeconds = 1;
    preset.extraParams = {"-tune", "film"};
    preset.preserveMetadata = false;
    preset.hardwareEngines = {hwQuality(HardwareEngine::nvenc, 0), hwQuality(HardwareEngine::nvenc, 55)};
    preset.exportFolderName = QString("web");

    const VideoInfo src = video("h264", 1920, 1080, 30);
    // The last argument asks for snapshots. Without them the result is still rebuilt, so crf 80
    // becomes hevc's limit of 51 and the entry with quality 0 disappears.
    const auto plain = B::userPresetToSegmentExportSettings(preset, &src, false);
    EXPECT_EQ(plain.type, ExportType::userPreset);
    EXPECT_EQ(plain.presetId, "kadrel.user.1");
    // The preset's name is copied into the settings, next to the id.
    EXPECT_EQ(plain.presetNameSnapshot, "Web");
    EXPECT_EQ(plain.format, ExportFormat::mov);
    EXPECT_EQ(plain.crf, 51); // rebuilt
    EXPECT_EQ(plain.hardwareEngines, (QList<HardwareEngineSetting>{hwQuality(HardwareEngine::nvenc, 55)}));
    EXPECT_EQ(plain.extraParams, (QStringList{"-tune", "film"}));
    EXPECT_FALSE(plain.preserveMetadata);
    EXPECT_EQ(plain.paramVersion, 2);
    EXPECT_FALSE(plain.resolvedSnapshots.has_value());

    const auto stamped = B::userPresetToSegmentExportSettings(preset, &src, true);
    ASSERT_TRUE(stamped.resolvedSnapshots.has_value());
    EXPECT_EQ(stamped.presetNameSnapshot, "Web");
    // As with built-in presets, the audio codec is not known at this point, so the snapshot is not
    // complete.
    EXPECT_FALSE(stamped.resolvedSnapshots->isComplete);
    // Asking for snapshots has no effect when there is no source to make them for.
    EXPECT_FALSE(B::userPresetToSegmentExportSettings(preset, nullptr, true).resolvedSnapshots.has_value());
}
