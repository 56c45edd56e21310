/*
 * Compares generated ffmpeg arguments with exact text, from single helpers such as videoFilter()
 * and bitrateKbps() up to whole plans. A plan joins metadata, filter, rate control, keyframe,
 * encoder and audio arguments, and since they are compared as one string their order is tested as
 * well. Much of the rest concerns limits: odd sizes, rates of zero, values beyond an encoder's
 * range, and NaN or infinity. No ffmpeg is started and no encoder has to be present, because only
 * text is produced.
 */
#include "ExportTestSources.h"

#include "Planning/ExportParamsBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ExportTestSources;
namespace B = ExportParamsBuilder;

namespace {

// The plan's final argument list as one string. The defaults stand for sound that is not known and
// a real export, not a preview.
QString effective(const SegmentExportSettings &s, const VideoInfo *v, const QString &audio = QString(),
                  bool preview = false)
{
    return joined(B::makeStructuredPlan(s, v, audio, preview).effectiveArgs());
}

// Stand for damaged numbers; converted to text unchecked they would reach ffmpeg as "nan" or
// "inf".
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(ExportParamsBuilderTest, PlansByExportType)
{
    const VideoInfo src = video("h264", 1920, 1080, 25);
    // A master copy puts the user's extra arguments at the very end, behind -c copy.
    auto master = ofType(ExportType::master);
    master.extraParams = {"-t", "5"};
    EXPECT_EQ(effective(master, &src), "-map_metadata 0 -movflags +faststart+use_metadata_tags -c copy -t 5");

    auto audio = ofType(ExportType::audio);
    // Without metadata the sound is still copied, and -vn leaves the picture out.
    audio.preserveMetadata = false;
    EXPECT_EQ(effective(audio, &src), "-map_metadata -1 -vn -acodec copy");

    // A proxy gets nothing but its extra arguments: no metadata, codec or audio options are added.
    auto proxy = ofType(ExportType::proxy);
    proxy.extraParams = {"-vf", "scale=-2:720"};
    EXPECT_EQ(effective(proxy, &src), "-vf scale=-2:720");
}

TEST(ExportParamsBuilderTest, MetadataCombinations)
{
    // The arguments are preserve metadata, then faststart. Both wishes must share one -movflags,
    // since a second one would replace the first. Dropping metadata needs an explicit -1, because
    // ffmpeg copies it by default.
    EXPECT_EQ(joined(B::metadataArgs(true, true)), "-map_metadata 0 -movflags +faststart+use_metadata_tags");
    EXPECT_EQ(joined(B::metadataArgs(true, false)), "-map_metadata 0 -movflags use_metadata_tags");
    EXPECT_EQ(joined(B::metadataArgs(false, true)), "-map_metadata -1 -movflags +faststart");
    EXPECT_EQ(joined(B::metadataArgs(false, false)), "-map_metadata -1");
}

TEST(ExportParamsBuilderTest, CustomH264Example)
{
    // A 4K source reduced to 1080 lines. The keyframe interval is 2 seconds times the source's 25
    // frames, hence -g 50, and aac sound may stay as it is in mp4.
    const VideoInfo src = video("h264", 3840, 2160, 25);
    auto s = custom();
    s.codec = ExportCodec::h264;
    s.crf = 18;
    s.preset = EncoderPreset::slow;
    s.size = 1080;
    s.keyframeSeconds = 2;
    s.format = ExportFormat::mp4;
    const auto plan = B::makeStructuredPlan(s, &src, "aac", false);
    EXPECT_EQ(joined(plan.effectiveArgs()),
              "-map_metadata 0 -movflags +faststart+use_metadata_tags -vf scale=-2:1080:force_original_aspect_ratio=decrease:force_divisible_by=2 "
              "-crf 18 -preset slow -g 50 -c:v libx264 -pix_fmt yuv420p -c:a copy");
    // The encoder part holds only codec and pixel format; crf, preset and -g belong to the video
    // arguments.
    EXPECT_EQ(joined(plan.encoderArgs), "-c:v libx264 -pix_fmt yuv420p");
}

TEST(ExportParamsBuilderTest, ScaleAndFrameRateFilters)
{
    // Size means the short edge, so for a portrait source it sets the width and ffmpeg works out
    // the height through -2.
    const VideoInfo portrait = video("h264", 1080, 1920, 30);
    auto s = custom();
    struct Case {
        qint64 size;
        const char *filter;
    };
    // 1080 equals the source's short edge and needs no filter. Encoders using 4:2:0 want even
    // sizes, so 721 goes down to 720, and 1 and -7 are raised to 2.
    for (const Case &c : {Case{1080, ""}, Case{720, "scale=720:-2:force_original_aspect_ratio=decrease:force_divisible_by=2"},
                          Case{721, "scale=720:-2:force_original_aspect_ratio=decrease:force_divisible_by=2"},
                          Case{1, "scale=2:-2:force_original_aspect_ratio=decrease:force_divisible_by=2"},
                          Case{-7, "scale=2:-2:force_original_aspect_ratio=decrease:force_divisible_by=2"}}) {
        s.size = c.size;
        EXPECT_EQ(B::videoFilter(s, &portrait), QString::fromLatin1(c.filter)) << c.size;
    }
    s.size = 720;
    EXPECT_EQ(B::videoFilter(s, nullptr), "scale=-2:720:force_original_aspect_ratio=decrease:force_divisible_by=2"); // unknown: landscape

    // Rates that differ only by rounding count as equal: 29.97 against 29.97002 adds no filter. A
    // request for 30 against 29.97 is a real change and does.
    s.size = std::nullopt;
    s.fps = 29.97;
    const VideoInfo ntsc = video("h264", 1920, 1080, 29.97002);
    EXPECT_EQ(B::videoFilter(s, &ntsc), "");
    s.fps = 30;
    const VideoInfo ntsc2 = video("h264", 1920, 1080, 29.97);
    EXPECT_EQ(B::videoFilter(s, &ntsc2), "fps=30");
    // Scaling comes before the rate change, and the two are joined by a comma into one chain.
    s.size = 720;
    s.fps = 23.976;
    EXPECT_EQ(B::videoFilter(s, &ntsc2), "scale=-2:720:force_original_aspect_ratio=decrease:force_divisible_by=2,fps=23.976");

    // Rates that ffmpeg could not use keep the source's rate and never print as nan/inf.
    s.size = std::nullopt;
    for (double bad : {kNaN, kInf, -kInf, 0.0, -5.0}) {
        s.fps = bad;
        EXPECT_EQ(B::videoFilter(s, &ntsc2), "") << bad;
    }
}

TEST(ExportParamsBuilderTest, FormatFPSIsShortAndLocaleIndependent)
{
    // At most three decimals are kept and trailing zeros dropped, so 120.0001 prints as 120 and
    // 0.0004 as 0.
    struct Case {
        double fps;
        const char *text;
    };
    for (const Case &c : {Case{30, "30"}, Case{29.97, "29.97"}, Case{23.976, "23.976"}, Case{59.94, "59.94"},
                          Case{25.5, "25.5"}, Case{0.0004, "0"}, Case{120.0001, "120"}}) {
        EXPECT_EQ(B::formatFPS(c.fps), QString::fromLatin1(c.text)) << c.fps;
    }
    // An empty text, not a number, tells the caller that the rate cannot be used.
    EXPECT_EQ(B::formatFPS(kNaN), "");
    EXPECT_EQ(B::formatFPS(kInf), "");
    // German writes a decimal comma, which in a filter chain would separate two filters. The
    // default locale belongs to the whole process, so it is restored afterwards, or later tests
    // would run with it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(B::formatFPS(29.97), "29.97");
    QLocale::setDefault(saved);
}

TEST(ExportParamsBuilderTest, KeyframeInterval)
{
    const VideoInfo src = video("h264", 1920, 1080, 25);
    auto s = custom();
    // 0.01 seconds at 25 frames is a quarter of a frame, raised to the smallest interval of 1.
    s.keyframeSeconds = 0.01;
    EXPECT_EQ(B::keyframeValue(s, &src), 1);
    s.keyframeSeconds = 2;
    EXPECT_EQ(B::keyframeValue(s, &src), 50);
    EXPECT_EQ(B::keyframeValue(s, nullptr), 60); // 30 fps when nothing is known
    // A rate set to 0 gives no interval at all; it does not fall back to the source's 25.
    s.fps = 0;
    EXPECT_EQ(B::keyframeValue(s, &src), std::nullopt);
    s.fps = std::nullopt;
    // Zero, negative and NaN lengths mean that no interval is asked for, which leaves the choice
    // to the encoder.
    s.keyframeSeconds = 0;
    EXPECT_EQ(B::keyframeValue(s, &src), std::nullopt);
    for (double bad : {kNaN, -kInf, -1.0}) {
        s.keyframeSeconds = bad;
        EXPECT_EQ(B::keyframeValue(s, &src), std::nullopt) << bad;
    }
    s.keyframeSeconds = 2;
    for (double bad : {kNaN, kInf}) {
        s.fps = bad;
        EXPECT_EQ(B::keyframeValue(s, &src), std::nullopt) << bad;
    }
    s.fps = std::nullopt;
    // Lengths too large to count are held at the largest 32-bit integer. Positive infinity belongs
    // here, while negative infinity was refused above.
    for (double huge : {kInf, 1e300}) {
        s.keyframeSeconds = huge;
        EXPECT_EQ(B::keyframeValue(s, &src), 2147483647);
    }
}

TEST(ExportParamsBuilderTest, QuantizerAndBitrateConversions)
{
    // The pairs fit 51 minus half the quality, with halves rounded up and the result held to
    // 1..51. So 60 gives 21, 1 gives 50.5 and thus 51, and 500 ends at 1.
    for (auto [q, qp] : {std::pair{1, 51}, {50, 26}, {60, 21}, {70, 16}, {100, 1}, {0, 51}, {500, 1}, {-3, 51}})
        EXPECT_EQ(B::hardwareQuantizer(q), qp) << q;
    // Mbit/s times 1000, held between 1 and a thousand million. 0.0004 would round to 0 and is
    // raised to 1. NaN has no nearest limit and takes the default of 8000.
    EXPECT_EQ(B::bitrateKbps(6.0), 6000);
    EXPECT_EQ(B::bitrateKbps(0.0004), 1);
    EXPECT_EQ(B::bitrateKbps(0.0015), 2); // halves away from zero
    EXPECT_EQ(B::bitrateKbps(-4), 1);
    EXPECT_EQ(B::bitrateKbps(-kInf), 1);
    EXPECT_EQ(B::bitrateKbps(kInf), 1'000'000'000);
    EXPECT_EQ(B::bitrateKbps(1e300), 1'000'000'000);
    EXPECT_EQ(B::bitrateKbps(kNaN), 8000);
    // av1 has a wider crf scale, 0 to 63, than the 0 to 51 of h264 and hevc.
    EXPECT_EQ(B::clampedCRF(70, ResolvedVideoCodec::av1), 63);
    EXPECT_EQ(B::clampedCRF(70, ResolvedVideoCodec::h264), 51);
    EXPECT_EQ(B::clampedCRF(-1, ResolvedVideoCodec::hevc), 0);
    EXPECT_EQ(B::clampedAV1Speed(20), 13);
    EXPECT_EQ(B::clampedAV1Speed(-3), 0);
}

TEST(ExportParamsBuilderTest, SoftwareRateControlTable)
{
    auto s = custom();
    // Untouched settings give a different quality for each codec, 23 for h264 and 35 for av1. av1
    // also takes a numeric speed where the others take a preset name, and prores has no rate
    // control here.
    EXPECT_EQ(joined(B::softwareRateControlArgs(s, ResolvedVideoCodec::h264)), "-crf 23 -preset medium");
    EXPECT_EQ(joined(B::softwareRateControlArgs(s, ResolvedVideoCodec::av1)), "-crf 35 -preset 8");
    EXPECT_TRUE(B::softwareRateControlArgs(s, ResolvedVideoCodec::prores).isEmpty());
    // Limits are applied when the arguments are written too, so settings that never went through
    // rebuild() still give valid values.
    s.crf = 99;
    s.av1Speed = 20;
    EXPECT_EQ(joined(B::softwareRateControlArgs(s, ResolvedVideoCodec::hevc)), "-crf 51 -preset medium");
    EXPECT_EQ(joined(B::softwareRateControlArgs(s, ResolvedVideoCodec::av1)), "-crf 63 -preset 13");
    // In constant bitrate mode the buffer is twice the rate: 8000k gives 16000k, and 12.5 Mbit/s
    // gives 12500k with 25000k.
    s.rateControlMode = RateControlMode::cbr;
    s.preset = EncoderPreset::veryfast;
    EXPECT_EQ(joined(B::softwareRateControlArgs(s, ResolvedVideoCodec::h264)),
              "-b:v 8000k -maxrate 8000k -bufsize 16000k -preset veryfast");
    s.bitrate = 12.5;
    EXPECT_EQ(joined(B::softwareRateControlArgs(s, ResolvedVideoCodec::hevc)),
              "-b:v 12500k -maxrate 12500k -bufsize 25000k -preset veryfast");
    // SVT-AV1 refuses a maximum equal to the target; the target alone is kept.
    EXPECT_EQ(joined(B::softwareRateControlArgs(s, ResolvedVideoCodec::av1)), "-b:v 12500k -bufsize 25000k -rc 2 -preset 13");

    // Only the absence of non-numbers is checked here; the exact result for NaN, the default rate,
    // follows below.
    for (double bad : {kNaN, kInf, -kInf, 1e300}) {
        s.bitrate = bad;
        const QString text = joined(B::softwareRateControlArgs(s, ResolvedVideoCodec::h264));
        EXPECT_FALSE(text.contains("nan") || text.contains("inf")) << text.toStdString();
    }
    s.bitrate = kNaN;
    EXPECT_EQ(joined(B::softwareRateControlArgs(s, ResolvedVideoCodec::h264)),
              "-b:v 8000k -maxrate 8000k -bufsize 16000k -preset veryfast");
}

TEST(ExportParamsBuilderTest, HardwareRateControlOfEveryEngine)
{
    using HE = HardwareEngine;
    const auto h264 = ResolvedVideoCodec::h264;
    const auto hevc = ResolvedVideoCodec::hevc;
    struct Case {
        ResolvedVideoCodec codec;
        HardwareEngineSetting setting;
        const char *args;
    };
    // Qualities pass through hardwareQuantizer(), so 60 becomes 21, 50 becomes 26 and 70 becomes
    // 16, each under the option its engine knows. A missing quality acts like 50. Only h264 rows
    // name a profile, and prores gives an empty list.
    const Case cases[] = {
        {h264, hwQuality(HE::nvenc, 60), "-rc vbr -cq 21 -b:v 0 -preset p5 -profile:v high"},
        {hevc, hwBitrate(HE::nvenc, 6.0), "-rc cbr -b:v 6000k -maxrate 6000k -bufsize 12000k -preset p5"},
        {h264, hwQuality(HE::qsv, 50), "-global_quality 26 -preset medium -profile:v high"},
        {hevc, hwBitrate(HE::qsv, 3.0), "-b:v 3000k -maxrate 3000k -bufsize 6000k -preset medium"},
        {hevc, hwQuality(HE::amf, 70), "-rc cqp -qp_i 16 -qp_p 16 -quality balanced"},
        {h264, hwBitrate(HE::amf, 3.0), "-rc cbr -b:v 3000k -quality balanced -profile:v high"},
        // The local engine is VA-API on Linux.
        {h264, hwBitrate(HE::videotoolbox, 6.0), "-b:v 6000k -profile:v high"},
        {h264, hwBitrate(HE::videotoolbox, 0.0004), "-b:v 1k -profile:v high"},
        {h264, hwQuality(HE::videotoolbox, std::nullopt), "-rc_mode CQP -qp 26 -profile:v high"},
        {hevc, hwQuality(HE::videotoolbox, 60), "-rc_mode CQP -qp 21"},
        {ResolvedVideoCodec::prores, hwQuality(HE::videotoolbox, 60), ""},
    };
    // The expected text doubles as the failure message, which shows which row of the table went
    // wrong.
    for (const Case &c : cases)
        EXPECT_EQ(joined(B::hardwareRateControlArgs(c.codec, c.setting.engine, c.setting)), QString::fromLatin1(c.args))
            << c.args;
}

TEST(ExportParamsBuilderTest, HardwarePathsOfTheTranscodePlan)
{
    // Builds arguments for nvenc and qsv whether or not this machine has them; availability plays
    // no part in making the plan.
    const VideoInfo src = video("h264", 1920, 1080, 30);
    auto s = custom();
    s.codec = ExportCodec::h264;
    s.useHardwareEncoder = true;
    s.engine = HardwareEngine::nvenc;
    s.hardwareEngines = {hwQuality(HardwareEngine::nvenc, 60)};
    auto plan = B::makeStructuredPlan(s, &src, "aac", false);
    EXPECT_EQ(joined(plan.videoArgs), "-rc vbr -cq 21 -b:v 0 -preset p5 -profile:v high");
    EXPECT_EQ(joined(plan.encoderArgs), "-c:v h264_nvenc -pix_fmt yuv420p");

    s.codec = ExportCodec::hevc;
    s.engine = HardwareEngine::qsv;
    s.hardwareEngines = {hwQuality(HardwareEngine::qsv, 50)};
    // hevc adds the hvc1 tag, which the h264 case above does not have.
    EXPECT_EQ(joined(B::makeStructuredPlan(s, &src, "aac", false).encoderArgs), "-c:v hevc_qsv -tag:v hvc1 -pix_fmt yuv420p");

    // forceSoftware, and a forced engine with only an invalid entry, give software.
    s.codec = ExportCodec::h264;
    // Quality 0 is not valid. As qsv is forced, its entry is checked and refused, and the plan
    // falls back to libx264.
    s.hardwareEngines = {hwQuality(HardwareEngine::qsv, 0)};
    EXPECT_EQ(joined(B::makeStructuredPlan(s, &src, "aac", false, HardwareEngine::qsv).encoderArgs),
              "-c:v libx264 -pix_fmt yuv420p");
    // The entry is valid again, so only the last argument, forcing software, explains the same
    // result.
    s.hardwareEngines = {hwQuality(HardwareEngine::qsv, 50)};
    EXPECT_EQ(joined(B::makeStructuredPlan(s, &src, "aac", false, std::nullopt, true).encoderArgs),
              "-c:v libx264 -pix_fmt yuv420p");
    // Without a forced engine no validity check is made: the chosen engine's entry, else the first.
    s.engine = HardwareEngine::amf;
    // amf is chosen but has no entry, so the first one in the list, qsv, is used.
    EXPECT_EQ(joined(B::makeStructuredPlan(s, &src, "aac", false).encoderArgs), "-c:v h264_qsv -pix_fmt yuv420p");
}

TEST(ExportParamsBuilderTest, VaapiArgumentLists)
{
    // A 10-bit source. The upload converts it to nv12, which has 8 bits, so the VA-API path does
    // not keep the source's depth.
    const VideoInfo src = video("h264", 3840, 2160, 30, "yuv420p10le");
    auto s = custom();
    s.codec = ExportCodec::hevc;
    s.useHardwareEncoder = true;
    s.engine = HardwareEngine::videotoolbox;
    s.hardwareEngines = {hwQuality(HardwareEngine::videotoolbox, 60)};
    s.size = 1080;
    s.fps = 25;
    s.keyframeSeconds = 2;
    // format and hwupload must close the filter chain: scale and fps work on frames in main
    // memory, not on uploaded surfaces. The pixel format is fixed there, so no -pix_fmt follows.
    // The interval counts output frames, 2 seconds at 25 and not at the source's 30.
    auto plan = B::makeStructuredPlan(s, &src, "aac", false);
    EXPECT_EQ(joined(plan.effectiveArgs()),
              "-map_metadata 0 -movflags +faststart+use_metadata_tags "
              "-vf scale=-2:1080:force_original_aspect_ratio=decrease:force_divisible_by=2,fps=25,format=nv12,hwupload "
              "-rc_mode CQP -qp 21 -g 50 -vaapi_device /dev/dri/renderD128 -c:v hevc_vaapi -tag:v hvc1 -c:a copy");

    // No other filter: the upload alone.
    s.codec = ExportCodec::h264;
    s.size = std::nullopt;
    s.fps = std::nullopt;
    s.keyframeSeconds = std::nullopt;
    s.hardwareEngines = {hwBitrate(HardwareEngine::videotoolbox, 6.0)};
    plan = B::makeStructuredPlan(s, &src, "aac", false);
    EXPECT_EQ(joined(plan.videoArgs), "-vf format=nv12,hwupload -b:v 6000k -profile:v high");
    EXPECT_EQ(joined(plan.encoderArgs), "-vaapi_device /dev/dri/renderD128 -c:v h264_vaapi");

    // Falling back to software drops the upload.
    plan = B::makeStructuredPlan(s, &src, "aac", false, std::nullopt, true);
    EXPECT_EQ(joined(plan.videoArgs), "-crf 23 -preset medium");
    EXPECT_EQ(joined(plan.encoderArgs), "-c:v libx264 -pix_fmt yuv420p");
}

TEST(ExportParamsBuilderTest, Av1AndProResStayInSoftware)
{
    auto s = custom();
    s.codec = ExportCodec::av1;
    // Hardware is switched on with a valid entry, yet the encoder is libsvtav1, because av1 has no
    // hardware path.
    s.useHardwareEncoder = true;
    s.hardwareEngines = {hwQuality(HardwareEngine::videotoolbox, 60)};
    const VideoInfo eight = video("h264", 1920, 1080, 30);
    const VideoInfo ten = video("hevc", 1920, 1080, 30, "yuv420p10le");
    // av1 keeps the depth of the source: 8 bits stay yuv420p and 10 bits stay yuv420p10le.
    EXPECT_EQ(joined(B::makeStructuredPlan(s, &eight, "", false).encoderArgs), "-c:v libsvtav1 -pix_fmt yuv420p");
    EXPECT_EQ(joined(B::makeStructuredPlan(s, &ten, "", false).encoderArgs), "-c:v libsvtav1 -pix_fmt yuv420p10le");
    // The speed is held to 0..13 at both ends.
    s.av1Speed = 20;
    EXPECT_EQ(joined(B::makeStructuredPlan(s, &eight, "", false).videoArgs), "-crf 35 -preset 13");
    s.av1Speed = -3;
    EXPECT_EQ(joined(B::makeStructuredPlan(s, &eight, "", false).videoArgs), "-crf 35 -preset 0");

    // ProRes has no hardware encoder on Linux: a VideoToolbox entry still gives prores_ks.
    const VideoInfo prores = video("prores", 1920, 1080, 25, "yuv444p10le", "mov");
    s.codec = ExportCodec::follow;
    s.proresProfile = ProResProfile::x4444xq;
    auto plan = B::makeStructuredPlan(s, &prores, "pcm_s16le", false);
    EXPECT_EQ(joined(plan.encoderArgs), "-c:v prores_ks -profile:v 4444xq -pix_fmt yuv444p10le");
    // ProRes is steered by its profile alone, so there are no crf, bitrate or preset arguments.
    EXPECT_TRUE(plan.videoArgs.isEmpty());
    EXPECT_EQ(joined(plan.audioArgs), "-c:a copy"); // PCM into mov
    // The pixel format comes from the source and not from the profile: 4444xq stays, while the
    // 4:2:2 source gives yuv422p10le.
    s.useHardwareEncoder = false;
    const VideoInfo prores422 = video("prores", 1920, 1080, 25, "yuv422p10le", "mov");
    EXPECT_EQ(joined(B::makeStructuredPlan(s, &prores422, "", false).encoderArgs),
              "-c:v prores_ks -profile:v 4444xq -pix_fmt yuv422p10le");
    // VideoToolbox has its own name for the top profile, "xq" instead of "4444xq"; lt is the same
    // in both.
    EXPECT_EQ(B::proResVideoToolboxProfile(ProResProfile::x4444xq), "xq");
    EXPECT_EQ(B::proResVideoToolboxProfile(ProResProfile::lt), "lt");
    EXPECT_FALSE(B::selectedHardwareSetting(s, ResolvedVideoCodec::prores, &prores).has_value());
}

TEST(ExportParamsBuilderTest, SoftwareEncodersAndPixelFormats)
{
    auto s = custom();
    // h264 takes this profile as it is, but hevc has none called high, so main is written instead.
    s.profile = ExportProfile::high;
    auto fullRange = video("h264", 1920, 1080, 30, "yuv420p");
    fullRange.colorRange = "pc";
    EXPECT_EQ(joined(B::softwareEncoderArgs(ResolvedVideoCodec::h264, s, fullRange.sourcePixelFormat())),
              "-c:v libx264 -profile:v high -pix_fmt yuv420p");
    // The name is read without regard to case, and nv12 is kept instead of being turned into
    // yuv420p.
    auto nv12 = video("h264", 1920, 1080, 30, "NV12");
    nv12.colorRange = "tv";
    EXPECT_EQ(joined(B::softwareEncoderArgs(ResolvedVideoCodec::hevc, s, nv12.sourcePixelFormat())),
              "-c:v libx265 -tag:v hvc1 -profile:v main -pix_fmt nv12");
    s.profile = ExportProfile::main;
    // The h264 output is 8-bit, so a 10-bit source is reduced to yuv420p, whatever the profile.
    const auto tenBit = video("hevc", 1920, 1080, 30, "yuv420p10le");
    EXPECT_EQ(joined(B::softwareEncoderArgs(ResolvedVideoCodec::h264, s, tenBit.sourcePixelFormat())),
              "-c:v libx264 -profile:v main -pix_fmt yuv420p");
    // With nothing known about the source, yuv420p is the choice, as it is the most widely
    // playable.
    const SourcePixelFormat unknown(QString(), 0, QString(), QString());
    EXPECT_EQ(B::softwarePixelFormat(unknown, ResolvedVideoCodec::h264), "yuv420p");
}

TEST(ExportParamsBuilderTest, AudioArguments)
{
    auto s = custom();
    struct Case {
        const char *codec;
        ExportFormat container;
        bool preview;
        const char *args;
    };
    // Sound the container takes is copied. Otherwise lossless sound becomes alac, so nothing is
    // lost, and lossy sound becomes aac at 320k. An unknown codec is copied in a preview, but in a
    // real export gets no argument, which leaves the choice to ffmpeg.
    for (const Case &c : {Case{"pcm_s16le", ExportFormat::mp4, false, "-c:a alac"},
                          Case{"pcm_s16le", ExportFormat::mov, false, "-c:a copy"},
                          Case{"opus", ExportFormat::mp4, false, "-c:a aac -b:a 320k"},
                          Case{"FLAC", ExportFormat::mp4, false, "-c:a alac"},
                          Case{"AAC", ExportFormat::mp4, false, "-c:a copy"},
                          Case{"", ExportFormat::mp4, true, "-c:a copy"},
                          Case{"", ExportFormat::mp4, false, ""}}) {
        EXPECT_EQ(joined(B::audioArgs(s, c.container, c.codec, c.preview)), QString::fromLatin1(c.args)) << c.codec;
    }
    // An explicit audio mode overrides these rules, so even lossless PCM becomes aac at the chosen
    // rate.
    s.audioMode = ExportAudioMode::aac192;
    EXPECT_EQ(joined(B::audioArgs(s, ExportFormat::mp4, "pcm_s16le", false)), "-c:a aac -b:a 192k");
}

TEST(ExportParamsBuilderTest, NoArgumentEverCarriesNanOrInf)
{
    const VideoInfo src = video("h264", 1920, 1080, 30);
    // The source itself can be damaged, so its rate is NaN here as well as the settings' own
    // values.
    const VideoInfo broken = video("h264", 1920, 1080, kNaN);
    for (double bad : {kNaN, kInf, -kInf, 1e300, -1e300}) {
        auto s = custom();
        s.codec = ExportCodec::hevc;
        s.fps = bad;
        s.keyframeSeconds = bad;
        s.bitrate = bad;
        // Constant bitrate mode makes the bad rate reach the software arguments; in crf mode it
        // would not be used.
        s.rateControlMode = RateControlMode::cbr;
        s.useHardwareEncoder = true;
        s.hardwareEngines = {hwBitrate(HardwareEngine::videotoolbox, bad)};
        // The cast gives the list one element type; a bare nullptr has a type of its own and would
        // not compile here.
        for (const VideoInfo *v : {&src, &broken, static_cast<const VideoInfo *>(nullptr)}) {
            for (bool software : {false, true}) {
                // Hardware and software are both tried, as each writes its rate through different
                // code.
                const QString text = joined(B::makeStructuredPlan(s, v, "aac", false, std::nullopt, software).effectiveArgs());
                EXPECT_FALSE(text.contains("nan", Qt::CaseInsensitive) || text.contains("inf", Qt::CaseInsensitive))
                    << text.toStdString();
            }
        }
    }
}
