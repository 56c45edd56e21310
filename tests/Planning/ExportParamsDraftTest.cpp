/*
 * Exercises an export settings draft from opening to hand-back: what it starts with, how its
 * setters affect each other, and what text is derived from it. Most tests build a Draft through
 * fresh(), change it with setters, then read it back through draft(), through getters, or through
 * ExportParamsTexts, which turns the draft into display text. Setters that can refuse a change
 * return a bool, so tests check both that result and the state left behind. Call order matters
 * within a test, since later expectations build on values left by earlier calls.
 * normalizedSettings() yields the settings to hand back and leaves the draft's own values as they
 * were.
 */
#include "Planning/ExportTestSources.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/ExportParamsDraft.h"
#include "Planning/ExportParamsTexts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace ExportTestSources;
using Draft = ExportParamsDraft;
using PictureMode = ExportParamsDraft::PictureMode;
namespace K = L10nKeys::ExportParams;

namespace {

// Each argument defaults to absent, so a test names just the inputs it depends on. The optionals
// are taken by value and moved into the draft, which leaves the caller's settings free for reuse
// in a second draft.
Draft fresh(std::optional<VideoInfo> source = std::nullopt, std::optional<SegmentExportSettings> defaults = {},
            std::optional<double> duration = {}, Draft::Mode mode = Draft::Mode::segmentCustom)
{
    return Draft(std::move(source), std::move(defaults), duration, mode);
}

// Size and rate are fixed at 1920 × 1080 and 30 fps, so differences between cases can come from
// the codec and container names alone.
VideoInfo withFormat(const char *codec, const char *format)
{
    VideoInfo v = video(codec, 1920, 1080, 30);
    v.format = QString::fromLatin1(format);
    return v;
}

} // namespace

TEST(ExportParamsDraftTest, InitialSettingsFromTheSource)
{
    struct Case {
        std::optional<VideoInfo> source;
        ExportFormat format;
        ExportCodec codec;
    };
    // Container and codec names match regardless of case: "MOV" gives mov and "HEVC" can be
    // followed. An m4v source maps to mp4, as does a missing source. A known codec that cannot be
    // followed, such as mpeg4, starts as h264, while an unknown one keeps follow.
    const Case cases[] = {
        {withFormat("h264", "MOV"), ExportFormat::mov, ExportCodec::follow},
        {withFormat("h264", "m4v"), ExportFormat::mp4, ExportCodec::follow},
        {std::nullopt, ExportFormat::mp4, ExportCodec::follow},
        {withFormat("mpeg4", "mp4"), ExportFormat::mp4, ExportCodec::h264},
        {withFormat("HEVC", "mp4"), ExportFormat::mp4, ExportCodec::follow},
        {withFormat("", "mp4"), ExportFormat::mp4, ExportCodec::follow},
    };
    for (const Case &c : cases) {
        const Draft d = fresh(c.source);
        EXPECT_EQ(d.draft().format, c.format);
        EXPECT_EQ(d.draft().codec, c.codec);
        EXPECT_EQ(d.sizeMode(), PictureMode::source);
        EXPECT_FALSE(d.selectedScene());
    }
    // With neither source nor defaults, these are the draft's own starting values. A hardware
    // entry is already present although hardware encoding is off, so switching it on later has an
    // engine to use.
    const SegmentExportSettings s = fresh().draft();
    EXPECT_EQ(s.type, ExportType::custom);
    EXPECT_EQ(s.crf, 23);
    EXPECT_EQ(s.bitrate, 8.0);
    EXPECT_EQ(s.preset, EncoderPreset::medium);
    EXPECT_EQ(s.hardwareEngines, (QList<HardwareEngineSetting>{hwQuality(HardwareEngine::videotoolbox, 50)}));
    EXPECT_FALSE(s.useHardwareEncoder);
    EXPECT_EQ(s.paramVersion, 2);
}

TEST(ExportParamsDraftTest, DefaultsSetModesSceneAndExtraText)
{
    // The builder takes a nullable source pointer and returns an optional, hence the assertion
    // before use. A built-in preset id becomes the selected scene, unlike the user preset id
    // below.
    auto builtin = ExportParamsBuilder::buildBuiltInPresetExportParams("kadrel.builtin.p02", nullptr);
    ASSERT_TRUE(builtin);
    EXPECT_EQ(fresh(std::nullopt, builtin).selectedScene(), QString("kadrel.builtin.p02"));

    auto user = custom();
    user.type = ExportType::userPreset;
    user.presetId = "kadrel.user.x";
    // The size is set and the frame rate is not, so the two modes differ: a stored value opens as
    // custom, an absent one as source.
    user.size = 720;
    user.extraParams = {"-metadata", "title=My clip"};
    const Draft d = fresh(std::nullopt, user);
    EXPECT_FALSE(d.selectedScene());
    EXPECT_EQ(d.sizeMode(), PictureMode::custom);
    EXPECT_EQ(d.fpsMode(), PictureMode::source);
    // Stored arguments are joined one per line. "title=My clip" contains a space, so it is quoted
    // to remain one argument when the text is split again.
    EXPECT_EQ(d.extraParamsText(), "-metadata\n\"title=My clip\"");
}

TEST(ExportParamsDraftTest, FooterPerMode)
{
    struct Case {
        Draft::Mode mode;
        bool secondary;
        const char *primary;
        bool alert;
    };
    // The two modes that store a new preset ask for a name first and offer no second button. The
    // other two save directly and do have one, and its label key exists exactly when the button is
    // shown.
    const Case cases[] = {
        {Draft::Mode::segmentCustom, true, "common.ok", false},
        {Draft::Mode::createPreset, false, "exportParams.savePreset", true},
        {Draft::Mode::editPreset, true, "common.save", false},
        {Draft::Mode::saveAsPreset, false, "exportParams.savePreset", true},
    };
    for (const Case &c : cases) {
        const Draft d = fresh(std::nullopt, {}, {}, c.mode);
        EXPECT_EQ(d.showsSecondarySave(), c.secondary);
        EXPECT_EQ(d.secondarySaveLabelKey().has_value(), c.secondary);
        EXPECT_EQ(d.primaryActionLabelKey().rawValue(), c.primary);
        EXPECT_EQ(d.primaryOpensNameAlert(), c.alert);
    }
    EXPECT_EQ(fresh(std::nullopt, {}, {}, Draft::Mode::editPreset).secondarySaveLabelKey(), K::saveAsNewPreset);
    // Surrounding whitespace is trimmed, and a name that is blank after trimming yields no value,
    // so callers can treat it as not entered.
    EXPECT_FALSE(Draft::presetName(" \n\t "));
    EXPECT_EQ(Draft::presetName("  Web  \n"), QString("Web"));
}

TEST(ExportParamsDraftTest, NormalisationSteps)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    // The time is passed in rather than read from the clock, so the snapshot's createdAt can be
    // compared exactly.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

    // A built-in preset's draft comes back as custom settings with no preset identity.
    auto builtin = ExportParamsBuilder::buildBuiltInPresetExportParams("kadrel.builtin.p01", &src);
    // Both fields are filled in beforehand so that their absence from the result proves
    // normalisation cleared them.
    builtin->presetNameSnapshot = "Web";
    builtin->preservedRawSettings = nlohmann::json::object();
    Draft d = fresh(src, builtin);
    d.setExtraParamsText("-tune film");
    SegmentExportSettings out = d.normalizedSettings(now);
    EXPECT_EQ(out.type, ExportType::custom);
    EXPECT_FALSE(out.presetId);
    EXPECT_FALSE(out.presetNameSnapshot);
    EXPECT_FALSE(out.preservedRawSettings);
    // The extra text is parsed into separate arguments on hand-back: "-tune film" becomes two list
    // entries.
    EXPECT_EQ(out.extraParams, (QStringList{"-tune", "film"}));
    EXPECT_EQ(out.paramVersion, 2);
    ASSERT_TRUE(out.resolvedSnapshots);
    EXPECT_FALSE(out.resolvedSnapshots->isComplete);
    EXPECT_EQ(out.resolvedSnapshots->createdAt, now);
    // The draft itself keeps the preset identity until it is handed back.
    EXPECT_EQ(d.draft().type, ExportType::builtinPreset);

    // Hardware asked for AV1, or with no valid engine entry, is switched off.
    auto av1 = custom();
    av1.codec = ExportCodec::av1;
    av1.useHardwareEncoder = true;
    // The engine entry is valid here, which leaves the AV1 codec as the sole reason for the
    // switch-off. The next case reverses this: H.264 is fine, but quality 0 lies below the
    // hardware range of 1 to 100, so the entry is dropped and the list ends up empty.
    av1.hardwareEngines = {hwQuality(HardwareEngine::videotoolbox, 50)};
    EXPECT_FALSE(fresh(src, av1).normalizedSettings(now).useHardwareEncoder);
    auto invalid = custom();
    invalid.codec = ExportCodec::h264;
    invalid.useHardwareEncoder = true;
    invalid.hardwareEngines = {hwQuality(HardwareEngine::videotoolbox, 0)};
    const SegmentExportSettings invalidOut = fresh(std::nullopt, invalid).normalizedSettings(now);
    EXPECT_FALSE(invalidOut.useHardwareEncoder);
    EXPECT_TRUE(invalidOut.hardwareEngines.isEmpty());
    EXPECT_FALSE(invalidOut.resolvedSnapshots); // no source, no snapshots

    // The rebuild clamps what the fields could not: a follow that cannot follow, a CRF out of range.
    auto wild = custom();
    wild.codec = ExportCodec::hevc;
    wild.crf = 70;
    EXPECT_EQ(fresh(std::nullopt, wild).normalizedSettings(now).crf, 51);
}

TEST(ExportParamsDraftTest, SummaryParts)
{
    const VideoInfo src = video("h264", 1920, 1080, 29.97);
    const QString dot = " · ";

    Draft d = fresh(src);
    EXPECT_EQ(ExportParamsTexts(d).summaryText(), L10n::text(K::sizeSourceOut, {"1920 × 1080"}) + dot
                                   + L10n::text(K::fpsSourceOut, {"29.97"}) + dot + "H.264 · CRF 23 · libx264");

    // The target size is the short side: 1920 × 1080 at 720 gives 1920 × 720 / 1080 = 1280 for the
    // long side.
    d.setTargetSize(720);
    d.setTargetFPS(25);
    d.setCodec(ExportCodec::hevc);
    // Setting a bitrate is enough to move the summary from CRF to Mbps; no separate mode call is
    // made.
    d.setBitrate(12.5);
    EXPECT_EQ(ExportParamsTexts(d).summaryText(), "1280 × 720" + dot + L10n::text(K::fpsTargetOut, {"25"}) + dot
                                   + "HEVC · 12.5 Mbps · libx265");

    // The control mode can be chosen before hardware is on, and it carries over when the switch
    // succeeds. The expected ending names hevc_vaapi, although the initial settings hold a
    // videotoolbox entry.
    d.setControlMode(HardwareControlMode::quality);
    ASSERT_TRUE(d.setUseHardware(true));
    EXPECT_TRUE(ExportParamsTexts(d).summaryText().endsWith(dot + "HEVC" + dot + L10n::text(K::qualityShort) + " 50 · hevc_vaapi"));

    // Without a source: the short texts and the quality in CRF.
    EXPECT_EQ(ExportParamsTexts(fresh()).summaryText(), L10n::text(K::sizeSourceShort) + dot + L10n::text(K::fpsSourceShort) + dot
                                         + "H.264 · CRF 23 · libx264");
}

TEST(ExportParamsDraftTest, SizeEstimate)
{
    auto cbr = custom();
    cbr.codec = ExportCodec::h264;
    cbr.rateControlMode = RateControlMode::cbr;
    cbr.bitrate = 8;
    // 8 Mbps is 1 MB per second, so 10 seconds give 10 MB. With neither duration nor source the
    // next line expects 40, the size of 40 seconds at that rate.
    EXPECT_EQ(ExportParamsTexts(fresh(std::nullopt, cbr, 10.0)).estimateText(), L10n::text(K::estimateBitrate, {"10"}));
    EXPECT_EQ(ExportParamsTexts(fresh(std::nullopt, cbr)).estimateText(), L10n::text(K::estimateBitrate, {"40"}));
    EXPECT_EQ(fresh(video("h264", 1920, 1080, 30), cbr).estimatedMegabytes(), 10.0); // the source's 10 s

    // A CRF encode has no fixed bitrate to multiply by the duration, so the text says that no
    // estimate is available even though the duration is known.
    cbr.rateControlMode = RateControlMode::crf;
    EXPECT_EQ(ExportParamsTexts(fresh(std::nullopt, cbr, 10.0)).estimateText(), L10n::text(K::estimateUnavailable));
}

TEST(ExportParamsDraftTest, CodecChangesClampTheCRF)
{
    auto s = custom();
    s.codec = ExportCodec::h264;
    s.crf = 70;
    s.useHardwareEncoder = true;
    Draft d = fresh(std::nullopt, s);
    // Changing codec pulls the CRF into the new codec's range: 70 becomes 63 for AV1, then 51 for
    // HEVC. Moving to AV1 also clears the hardware flag, whereas a draft opened with AV1 keeps its
    // stored flag.
    ASSERT_TRUE(d.setCodec(ExportCodec::av1));
    EXPECT_EQ(d.draft().crf, 63);
    EXPECT_FALSE(d.draft().useHardwareEncoder);
    d.setCodec(ExportCodec::hevc);
    EXPECT_EQ(d.draft().crf, 51);
    // The lower bound holds too: after the next codec change, -4 has become 0.
    d.setSoftwareCRF(-4);
    d.setCodec(ExportCodec::h264);
    EXPECT_EQ(d.draft().crf, 0);

    // ProRes followed: the CRF is left alone, mp4 is refused and the scene stays highlighted.
    const VideoInfo prores = video("prores", 1920, 1080, 25, "yuv422p10le", "mov");
    auto fromScene = *ExportParamsBuilder::buildBuiltInPresetExportParams("kadrel.builtin.p01", &prores);
    fromScene.codec = ExportCodec::follow;
    fromScene.crf = 70;
    Draft p = fresh(prores, fromScene);
    EXPECT_FALSE(p.setFormat(ExportFormat::mp4));
    EXPECT_TRUE(p.selectedScene());
    // Choosing the codec that is already set still counts as an edit. It succeeds and drops the
    // scene highlight, while the refused format change above left the highlight in place.
    ASSERT_TRUE(p.setCodec(ExportCodec::follow));
    EXPECT_EQ(p.draft().crf, 70);
    EXPECT_EQ(p.draft().format, ExportFormat::mov);
    EXPECT_FALSE(p.selectedScene());

    // A source that cannot be followed refuses follow.
    Draft m = fresh(video("mpeg4", 640, 480, 30));
    // The draft already started on h264 because mpeg4 cannot be followed, and the refusal leaves
    // that choice untouched.
    EXPECT_FALSE(m.setCodec(ExportCodec::follow));
    EXPECT_EQ(m.draft().codec, ExportCodec::h264);
}

TEST(ExportParamsDraftTest, FieldRangesPerCodecAndEngine)
{
    EXPECT_EQ(Draft::sizeRange, (Draft::Range{360, 7680}));
    EXPECT_EQ(Draft::fpsRange, (Draft::Range{1, 120}));
    EXPECT_EQ(Draft::bitrateRange, (Draft::Range{0.1, 800}));

    struct Case {
        ExportCodec codec;
        bool hardware;
        Draft::Range quality;
        QList<qint64> chips;
        qint64 shown;
    };
    // The range and chips depend on both codec and hardware use: HEVC goes from a CRF of 0 to 51
    // in software to a quality of 1 to 100 in hardware. The shown value is not snapped to a chip,
    // as software HEVC shows 23 beside 24, 28 and 32.
    const Case cases[] = {
        {ExportCodec::h264, false, {0, 51}, {18, 23, 28}, 23},
        {ExportCodec::hevc, false, {0, 51}, {24, 28, 32}, 23},
        {ExportCodec::av1, false, {0, 63}, {28, 35, 42}, 35},
        {ExportCodec::hevc, true, {1, 100}, {30, 50, 70}, 50},
    };
    for (const Case &c : cases) {
        auto s = custom();
        s.codec = c.codec;
        Draft d = fresh(std::nullopt, s);
        if (c.hardware) {
            ASSERT_TRUE(d.setUseHardware(true));
        }
        EXPECT_EQ(d.qualityRange(), c.quality);
        EXPECT_EQ(d.qualityChips(), c.chips);
        EXPECT_EQ(d.qualityValue(), c.shown);
    }
    auto av1 = custom();
    av1.codec = ExportCodec::av1;
    EXPECT_EQ(fresh(std::nullopt, av1).softwareCRFRange(), (Draft::Range{0, 63}));
}

TEST(ExportParamsDraftTest, HardwareCoupledUpdates)
{
    auto s = custom();
    s.codec = ExportCodec::hevc;
    s.rateControlMode = RateControlMode::cbr;
    Draft d = fresh(std::nullopt, s);
    d.setDowngrade(true);
    ASSERT_TRUE(d.setUseHardware(true));
    // The hardware entry follows the draft's rate control: with cbr set it is created in bitrate
    // mode, not quality mode.
    EXPECT_EQ(d.draft().hardwareEngines, (QList<HardwareEngineSetting>{hwBitrate(HardwareEngine::videotoolbox, 8.0)}));
    EXPECT_TRUE(d.isBitrateMode());
    // Turning the hardware off and on keeps the fallback the user chose.
    d.setUseHardware(false);
    d.setUseHardware(true);
    EXPECT_TRUE(d.draft().downgradeEnabled);

    d.setControlMode(HardwareControlMode::quality);
    // Switching to quality keeps the entry's 8.0 bitrate, so changing back would not lose it. The
    // draft's own rate control mode moves to crf along with the entry.
    EXPECT_EQ(d.currentHardware(), (HardwareEngineSetting{HardwareEngine::videotoolbox, HardwareControlMode::quality,
                                                          50, 8.0}));
    EXPECT_EQ(d.draft().rateControlMode, RateControlMode::crf);
    // The slider delivers fractions but whole steps are stored: 27.5 rounds up to 28.
    d.setQualitySlider(27.5);
    EXPECT_EQ(d.qualityValue(), 28);
    EXPECT_EQ(d.draft().crf, std::nullopt); // the hardware entry took it

    // A new engine gets its own entry; an existing one is left alone.
    d.setEngine(HardwareEngine::nvenc);
    EXPECT_EQ(d.draft().hardwareEngines.size(), 2);
    EXPECT_EQ(d.draft().hardwareEngines.last(), hwQuality(HardwareEngine::nvenc, 50));
    EXPECT_TRUE(ExportParamsTexts(d).engineWarning());
    // Quality is held per engine: nvenc started at 50, and returning to videotoolbox brings back
    // its 28.
    d.setEngine(HardwareEngine::videotoolbox);
    EXPECT_EQ(d.qualityValue(), 28);

    // AV1 refuses the switch; the stored flag stays.
    auto av1 = custom();
    av1.codec = ExportCodec::av1;
    av1.useHardwareEncoder = true;
    Draft a = fresh(std::nullopt, av1);
    EXPECT_FALSE(a.isHardwareActive());
    EXPECT_FALSE(a.setUseHardware(false));
    EXPECT_TRUE(a.draft().useHardwareEncoder);
    EXPECT_TRUE(ExportParamsTexts(a).encodingNote());
}

TEST(ExportParamsDraftTest, PictureAndSpeedBindings)
{
    Draft d = fresh(video("h264", 3840, 2160, 29.97));
    d.applyScene("kadrel.builtin.p02");
    // Going back to source mode erases the stored size and counts as an edit, so the scene
    // highlight goes as well.
    d.setSizeMode(PictureMode::source);
    EXPECT_FALSE(d.draft().size);
    EXPECT_FALSE(d.selectedScene());
    d.setSizeMode(PictureMode::custom);
    // Custom mode starts from the source: the short side of 3840 × 2160 and its 29.97 fps.
    EXPECT_EQ(d.draft().size, 2160);
    d.setFpsMode(PictureMode::custom);
    EXPECT_EQ(d.draft().fps, 29.97);
    d.setTargetFPS(30.01);
    EXPECT_TRUE(ExportParamsTexts(d).fpsWarning());
    d.setTargetFPS(30.0005);
    EXPECT_TRUE(ExportParamsTexts(d).fpsWarning()); // above 29.97 + 0.001
    d.setTargetSize(2162);
    // 2162 exceeds the source's short side of 2160, and the warning quotes the source value, not
    // the requested one.
    EXPECT_EQ(ExportParamsTexts(d).sizeWarning(), L10n::text(K::sizeUpscaleWarning, {2160}));

    Draft none = fresh();
    none.setSizeMode(PictureMode::custom);
    none.setFpsMode(PictureMode::custom);
    // With no source to copy from, custom mode falls back to 1080 and 30 fps. The long side cannot
    // be worked out without an aspect ratio, hence the question mark.
    EXPECT_EQ(none.draft().size, 1080);
    EXPECT_EQ(none.draft().fps, 30.0);
    EXPECT_EQ(ExportParamsTexts(none).outputSizeText(), "1080 × ?");

    none.setSpeed("slow");
    EXPECT_EQ(none.draft().preset, EncoderPreset::slow);
    // An unknown preset name is ignored and the earlier choice stays.
    none.setSpeed("warp");
    EXPECT_EQ(none.draft().preset, EncoderPreset::slow);
    none.setCodec(ExportCodec::av1);
    // For AV1 the same setter writes a numeric speed and leaves the preset alone. Unlike an
    // unknown preset name, text that is not a number resets the speed: "abc" gives 8, not the 5
    // stored just before it.
    for (const auto &[text, stored] : {std::pair{"13", 13}, {"+5", 5}, {"abc", 8}, {"-", 8}, {"", 8}}) {
        none.setSpeed(text);
        EXPECT_EQ(none.draft().av1Speed, stored) << text;
    }
    EXPECT_EQ(none.draft().preset, EncoderPreset::slow);
    EXPECT_EQ(ExportParamsTexts(none).speedOptions().size(), 14);
}

TEST(ExportParamsDraftTest, NumberTextsAndOutputSize)
{
    // Values within a small tolerance of a whole number lose their decimals, so 30.0004 prints as
    // 30. Otherwise frame rates get two decimals and other numbers one, which is why 29.97 reads
    // "30.0" and not "30".
    for (const auto &[value, fps, number] : {std::tuple{30.0004, "30", "30"}, {29.97, "29.97", "30.0"},
                                             {23.976, "23.98", "24.0"}, {12.5, "12.50", "12.5"}, {8.0, "8", "8"}}) {
        EXPECT_EQ(Draft::formatFPS(value), fps);
        EXPECT_EQ(Draft::formatNumber(value), number);
    }
    struct Case {
        int w, h;
        qint64 size;
        const char *text;
    };
    // The size sets the short side in either orientation, and the long side is scaled to an even
    // number: 1366 × 720 / 768 is 1280.6 and becomes 1280. It does not fall below 2, so 1000 × 999
    // at size 1 gives 2 × 1. The short side is used as given, even when odd.
    const Case cases[] = {
        {1920, 1080, 720, "1280 × 720"}, {1080, 1920, 720, "720 × 1280"}, {1080, 1080, 720, "720 × 720"},
        {1366, 768, 720, "1280 × 720"},  {1001, 750, 720, "960 × 720"},   {3000, 2, 1, "1500 × 1"},
        {2, 3000, 1, "1 × 1500"},        {1000, 999, 1, "2 × 1"},
    };
    for (const Case &c : cases) {
        auto s = custom();
        s.size = c.size;
        EXPECT_EQ(ExportParamsTexts(fresh(video("h264", c.w, c.h, 30), s)).outputSizeText(), c.text) << c.w << "x" << c.h;
    }
}

TEST(ExportParamsDraftTest, ScenesResetAndHelp)
{
    Draft d = fresh();
    // Help and extra text are set first so that applying the scene can be seen to close the one
    // and empty the other.
    d.toggleHelp(ExportParamsHelpTopic::codec);
    d.setExtraParamsText("-an");
    ASSERT_TRUE(d.applyScene("kadrel.builtin.p04"));
    EXPECT_EQ(d.selectedScene(), QString("kadrel.builtin.p04"));
    EXPECT_FALSE(d.help());
    EXPECT_EQ(d.sizeMode(), PictureMode::custom);
    EXPECT_EQ(d.fpsMode(), PictureMode::source);
    EXPECT_TRUE(d.extraParamsText().isEmpty());
    EXPECT_FALSE(d.draft().resolvedSnapshots);
    // Scene ids are matched by exact case, so the capital P is refused.
    EXPECT_FALSE(d.applyScene("kadrel.builtin.P04"));
    d.setAudioMode(ExportAudioMode::aac192);
    EXPECT_FALSE(d.selectedScene());

    d.toggleHelp(ExportParamsHelpTopic::engine);
    // One topic is open at a time: toggling another replaces it, and toggling the same one again
    // closes it.
    d.toggleHelp(ExportParamsHelpTopic::codec);
    EXPECT_EQ(d.help(), ExportParamsHelpTopic::codec);
    d.toggleHelp(ExportParamsHelpTopic::codec);
    EXPECT_FALSE(d.help());

    auto opening = custom();
    opening.codec = ExportCodec::av1;
    Draft r = fresh(std::nullopt, opening);
    r.setExtraParamsText("-an");
    // Reset returns to the initial settings for the source, not to the AV1 settings the draft was
    // opened with.
    r.resetToDefaults();
    EXPECT_EQ(r.draft(), Draft::makeInitialSettings(nullptr, std::nullopt));
    EXPECT_TRUE(r.extraParamsText().isEmpty());

    EXPECT_EQ(ExportParamsHelpTopics::rowKeys(ExportParamsHelpTopic::codec).size(), 6);
    EXPECT_EQ(ExportParamsHelpTopics::rowKeys(ExportParamsHelpTopic::engine).size(), 4);
    // The leading space keeps this from matching a built-in id, so the general title key is
    // returned instead of the scene's own.
    EXPECT_EQ(Draft::sceneTitleKey(" kadrel.builtin.p01"), K::sceneTitle);
    EXPECT_EQ(Draft::sceneSubtitleKey("kadrel.builtin.p03"), K::sceneP03Subtitle);
}

TEST(ExportParamsDraftTest, CommandPreviewShowsExtraArgumentsAsSeparateWords)
{
    Draft d = fresh(video("h264", 1920, 1080, 30));
    d.setCodec(ExportCodec::h264);
    // Quotes inside a word are removed when the text is parsed, leaving the argument title=My
    // clip. The preview then wraps that whole argument in double quotes.
    d.setExtraParamsText("-metadata title='My clip'");
    const QStringList lines = d.commandPreview().split('\n');
    // Guards the access from the end below; the extra arguments are expected on the last line but
    // one.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(lines.size() - 2), "-metadata \"title=My clip\"");
    EXPECT_TRUE(d.commandPreview().contains("-c:v libx264"));
}
