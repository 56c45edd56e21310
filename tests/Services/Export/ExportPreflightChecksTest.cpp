/*
 * Feeds hand-made settings and source facts to ExportPreflightChecks and compares the issues it
 * returns, in order, by severity and by text. A table covers one situation per row; separate tests
 * cover a source that could not be probed, extreme numbers, the estimates and number texts, and
 * the tracks of a source with several. No media is opened and nothing is exported. The helpers
 * build a plain case that raises no issue, so a test changes just the fields it is about.
 */
#include "Localization/L10n.h"
#include "Services/Export/ExportPreflightChecks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A live custom encode (fields, not a stored snapshot) with no target change.
SegmentExportSettings liveSettings()
{
    SegmentExportSettings s;
    s.type = ExportType::custom;
    // Gets past the legacy check, which blocks the rows that set version 1.
    s.paramVersion = 2;
    // The sound is encoded anew, so the source's codec raises no conversion notice; rows about
    // such notices switch to copy.
    s.audioMode = ExportAudioMode::aac192;
    return s;
}

// The defaults are an 8-bit H.264 picture in MP4, which by themselves trigger neither the ten-bit
// nor the ProRes check.
VideoInfo source(int width, int height, double fps, const QString &format = QStringLiteral("mp4"),
                 const QString &codec = QStringLiteral("h264"))
{
    VideoInfo v;
    v.width = width;
    v.height = height;
    v.frameRate = fps;
    v.format = format;
    v.codecName = codec;
    v.pixFmt = QStringLiteral("yuv420p");
    v.bitDepth = 8;
    v.duration = 600;
    // Over 600 s this makes 10,000,000 bytes for a minute of source. A constant 8 Mbps writes
    // 8,000,000 x 60 / 8 = 60,000,000 bytes in that minute, hence the table's warning with "60.0".
    v.fileSize = 100000000;
    return v;
}

// The default range is one minute. The display name is the first argument of the expected
// messages, so it must equal the constant `intro`; the item carries no name of its own besides it.
ExportRequestItem item(const SegmentExportSettings &settings, double start = 0, double end = 60)
{
    ExportRequestItem i;
    i.segmentId = 2;
    i.displayName = QStringLiteral("intro");
    i.settings = settings;
    i.start = start;
    i.end = end;
    return i;
}

// The text is given as a key with arguments rather than as words, so rewording a translation does
// not break the test.
struct Expected {
    ExportPreflightSeverity severity;
    const char *key;
    QList<FormatArg> arguments;
};

// Goes through the same lookup as the application's texts, so both sides of a comparison are in
// one language.
QString message(const Expected &e)
{
    return L10n::text(L10nKey(QString::fromLatin1(e.key)), e.arguments);
}

// Flags left out of a row mean an available hardware encoder and a preset that is not lost; an
// empty `expected` demands that no issue at all is returned.
struct Case {
    const char *name;
    // A function, so that a row can build its settings with a few statements in place; it is
    // called when the row's test runs.
    std::function<SegmentExportSettings()> settings;
    VideoInfo video;
    QString audioCodec;
    bool lostPreset = false;
    bool hardwareAvailable = true;
    QList<Expected> expected;
};

// The parameter is an index into cases(), not the row itself. The tests are therefore known by
// number, and a row inserted in the middle renumbers those after it.
class ExportPreflightChecksTable : public ::testing::TestWithParam<int>
{
};

const QString intro = QStringLiteral("intro");

QList<Case> cases()
{
    using S = ExportPreflightSeverity;
    // Some rows hold a second trigger to show that a check stays out. The plain stream copy comes
    // with a lost preset and no hardware encoder, yet expects nothing, as it encodes no picture.
    // The legacy row asks for 2160 lines from a source of 720, which would add an upscale warning
    // if the checks went on after the blocking issue.
    return {
        {"stream copy yields nothing", [] { SegmentExportSettings s; s.type = ExportType::master; return s; },
         source(1280, 720, 29.97), QStringLiteral("pcm_s16le"), true, false, {}},
        // A copy's end is cut in its edit list, which these extra parameters take away.
        {"a fragmented stream copy cannot end at its cut",
         [] { SegmentExportSettings s; s.type = ExportType::master;
              s.extraParams = {"-movflags", "+frag_keyframe+empty_moov"}; return s; },
         source(1920, 1080, 25), QStringLiteral("aac"), false, true,
         {{S::warning, "platform.export.copyEndInexact", {intro}}}},
        {"a stream copy without an edit list cannot either",
         [] { SegmentExportSettings s; s.type = ExportType::master; s.extraParams = {"-use_editlist", "0"}; return s; },
         source(1920, 1080, 25), QStringLiteral("aac"), false, true,
         {{S::warning, "platform.export.copyEndInexact", {intro}}}},
        {"nor one into another container",
         [] { SegmentExportSettings s; s.type = ExportType::master; s.extraParams = {"-f", "matroska"}; return s; },
         source(1920, 1080, 25), QStringLiteral("aac"), false, true,
         {{S::warning, "platform.export.copyEndInexact", {intro}}}},
        {"other extra parameters of a copy are fine",
         [] { SegmentExportSettings s; s.type = ExportType::master; s.extraParams = {"-movflags", "+faststart"}; return s; },
         source(1920, 1080, 25), QStringLiteral("aac"), false, true, {}},
        {"legacy settings block and stop the other checks",
         [] { auto s = liveSettings(); s.paramVersion = 1; s.size = 2160; return s; }, source(1280, 720, 25), {},
         false, true, {{S::blocking, "preflight.legacySettings", {intro}}}},
        {"raw settings without a snapshot block",
         [] { auto s = liveSettings(); s.preservedRawSettings = nlohmann::json::object(); return s; },
         source(1920, 1080, 25), {}, false, true, {{S::blocking, "preflight.snapshotBlocked", {intro}}}},
        {"720p 29.97 mov with pcm into 1080@30 mp4",
         [] { auto s = liveSettings(); s.size = 1080; s.fps = 30; s.audioMode = ExportAudioMode::copy;
              // Three issues at once fix their order: size, frame rate, sound. 1080 is above the
              // source's 720 and 30 is above 29.97 by 0.03; in the row with 29.9995 the gap is
              // 0.0005, which counts as equal. PCM copied into MP4 becomes ALAC, while the MOV row
              // keeps it.
              s.format = ExportFormat::mp4; return s; },
         source(1280, 720, 29.97, QStringLiteral("mov")), QStringLiteral("pcm_s16le"), false, true,
         {{S::warning, "preflight.upscale", {intro, 720}},
          {S::warning, "preflight.fps", {intro, QStringLiteral("30"), QStringLiteral("29.97")}},
          {S::auto_, "preflight.audioAuto", {intro, QStringLiteral("pcm_s16le"), QStringLiteral("ALAC")}}}},
        {"pcm into mov needs nothing",
         [] { auto s = liveSettings(); s.audioMode = ExportAudioMode::copy; s.format = ExportFormat::mov; return s; },
         source(1920, 1080, 25), QStringLiteral("pcm_s16le"), false, true, {}},
        {"opus into mp4 becomes AAC",
         [] { auto s = liveSettings(); s.audioMode = ExportAudioMode::copy; return s; }, source(1920, 1080, 25),
         QStringLiteral("opus"), false, true,
         {{S::auto_, "preflight.audioAuto", {intro, QStringLiteral("opus"), QStringLiteral("AAC 320k")}}}},
        {"a frame rate within the margin is no raise", [] { auto s = liveSettings(); s.fps = 30; return s; },
         source(1920, 1080, 29.9995), {}, false, true, {}},
        {"downscale is no upscale", [] { auto s = liveSettings(); s.size = 1080; return s; },
         source(3840, 2160, 25), {}, false, true, {}},
        {"prores into mp4 blocks", [] { auto s = liveSettings(); return s; },
         source(1920, 1080, 25, QStringLiteral("mp4"), QStringLiteral("prores")), {}, false, true,
         {{S::blocking, "preflight.proresMp4", {intro}}}},
        {"prores into mov is fine", [] { auto s = liveSettings(); s.format = ExportFormat::mov; return s; },
         source(1920, 1080, 25, QStringLiteral("mov"), QStringLiteral("prores")), {}, false, true, {}},
        {"missing hardware falls back when allowed",
         [] { auto s = liveSettings(); s.codec = ExportCodec::h264; s.useHardwareEncoder = true;
              // This flag alone turns the missing encoder from a blocking issue into a warning, as
              // the next row shows without it.
              s.downgradeEnabled = true; return s; },
         source(1920, 1080, 25), {}, false, false, {{S::warning, "preflight.hardwareFallback", {intro}}}},
        {"missing hardware blocks without fallback",
         [] { auto s = liveSettings(); s.codec = ExportCodec::h264; s.useHardwareEncoder = true; return s; },
         source(1920, 1080, 25), {}, false, false, {{S::blocking, "preflight.hardwareBlocked", {intro}}}},
        {"a lost preset warns", [] { return liveSettings(); }, source(1920, 1080, 25), {}, true, true,
         {{S::warning, "preflight.lostPreset", {intro}}}},
        {"a constant 8 Mbps minute of a 100 MB ten-minute source grows too large",
         [] { auto s = liveSettings(); s.rateControlMode = RateControlMode::cbr; s.bitrate = 8; return s; },
         source(1920, 1080, 25), {}, false, true,
         {{S::warning, "preflight.estimate.withValue", {intro, QStringLiteral("60.0")}}}},
        {"a 10-bit source written as 8 bits warns", [] { return liveSettings(); },
         [] { auto v = source(1920, 1080, 25); v.pixFmt = QStringLiteral("yuv420p10le"); v.bitDepth = 10; return v; }(),
         {}, false, true, {{S::warning, "preflight.tenBitMaster", {intro}}}},
    };
}

} // namespace

TEST_P(ExportPreflightChecksTable, FindsWhatTheCaseExpectsInOrder)
{
    // A copy, because cases() returns a temporary list. It must also live to the end of the test,
    // since the facts point at its video.
    const Case c = cases().at(GetParam());
    SCOPED_TRACE(c.name);
    ExportPreflightChecks::Facts facts;
    facts.videoInfo = &c.video;
    facts.sourceAudioCodec = c.audioCodec;
    facts.isLostPreset = c.lostPreset;
    facts.hardwareAvailable = c.hardwareAvailable;
    const QList<ExportPreflightIssue> issues = ExportPreflightChecks::issues(item(c.settings()), facts);
    // Stops the test on a different count, because the loop indexes both lists by the same number.
    ASSERT_EQ(issues.size(), c.expected.size());
    for (int i = 0; i < issues.size(); ++i) {
        EXPECT_EQ(issues[i].severity, c.expected[i].severity) << i;
        EXPECT_EQ(issues[i].message, message(c.expected[i])) << i;
        // Whatever the severity, an issue from these rows also tells the user what to do about it.
        EXPECT_TRUE(issues[i].fix.has_value());
        EXPECT_EQ(issues[i].segmentName, intro);
        // Only the audio conversion concerns the whole export.
        EXPECT_EQ(issues[i].segmentId.has_value(), c.expected[i].severity != ExportPreflightSeverity::auto_);
    }
}

// Range leaves out its end, so the last index is size() - 1 and new rows are picked up without a
// change here.
INSTANTIATE_TEST_SUITE_P(Cases, ExportPreflightChecksTable, ::testing::Range(0, int(cases().size())));

// With a null videoInfo the checks that compare against the source have nothing to go by. These
// two need the settings and the hardware flag alone, so a failed probe must not let such an export
// through.
TEST(ExportPreflightChecks, AnUnprobedSourceStillGetsTheBlockingChecks)
{
    ExportPreflightChecks::Facts facts; // no video information: the probe failed
    auto legacy = liveSettings();
    legacy.paramVersion = 1;
    auto hardware = liveSettings();
    hardware.codec = ExportCodec::h264;
    // Fallback is not switched on, which is why a blocking issue is expected rather than a
    // warning.
    hardware.useHardwareEncoder = true;
    facts.hardwareAvailable = false;
    const auto legacyIssues = ExportPreflightChecks::issues(item(legacy), facts);
    ASSERT_EQ(legacyIssues.size(), 1);
    EXPECT_EQ(legacyIssues[0].severity, ExportPreflightSeverity::blocking);
    const auto hardwareIssues = ExportPreflightChecks::issues(item(hardware), facts);
    ASSERT_EQ(hardwareIssues.size(), 1);
    EXPECT_EQ(hardwareIssues[0].message, message({ExportPreflightSeverity::blocking, "preflight.hardwareBlocked",
                                                  {intro}}));
}

TEST(ExportPreflightChecks, HugeOrBrokenNumbersFromAFileNeverOverflow)
{
    auto s = liveSettings();
    s.rateControlMode = RateControlMode::cbr;
    // 1e15 Mbps for 1e10 s comes to about 1.25e30 bytes, while a qint64 ends near 9.22e18. The
    // estimate is held at 9.0e18, as converting a double out of range to an integer is undefined.
    s.bitrate = 1e15;
    EXPECT_EQ(ExportPreflightChecks::estimatedOutputBytes(s, ResolvedVideoCodec::h264, true, 1e10),
              qint64(9.0e18));
    s.bitrate = 1e300; // the product is not finite: no estimate rather than a wrapped one
    EXPECT_FALSE(ExportPreflightChecks::estimatedOutputBytes(s, ResolvedVideoCodec::h264, true, 1e300));
    // Comparisons with NaN are false, so an upper bound alone would let it pass; it needs a test
    // of its own.
    s.bitrate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ExportPreflightChecks::estimatedOutputBytes(s, ResolvedVideoCodec::h264, true, 60));
    VideoInfo v = source(1920, 1080, 25);
    v.fileSize = std::numeric_limits<qint64>::max();
    // Dividing by so short a duration pushes the source's bytes past what a double can hold. The
    // result must still be present and positive, not wrapped to a negative number.
    v.duration = 1e-300;
    EXPECT_GT(*ExportPreflightChecks::sourceBytesForSegment(v, 60), 0);
    ExportPreflightChecks::Facts facts;
    VideoInfo absurd = source(1920, 1080, std::numeric_limits<double>::infinity());
    absurd.fileSize = std::numeric_limits<qint64>::max();
    facts.videoInfo = &absurd;
    // The settings still carry the NaN bit rate from above, so this call meets it together with an
    // infinite source rate, a huge target rate and a huge length. What it returns is left open; it
    // just may not throw.
    s.fps = 1e308;
    EXPECT_NO_THROW(ExportPreflightChecks::issues(item(s, 0, 1e300), facts));
}

TEST(ExportPreflightChecks, NumbersAsTheTextsShowThem)
{
    // At most two decimals, with trailing zeros dropped: 29.9996 rounds to 30.00 and shows as
    // "30", 23.976 shows as "23.98".
    struct {
        double fps;
        const char *text;
    } const fps[] = {{25, "25"}, {29.9996, "30"}, {29.97003, "29.97"}, {59.94, "59.94"}, {23.976, "23.98"}};
    for (const auto &c : fps)
        EXPECT_EQ(ExportPreflightChecks::formatFPS(c.fps), QString::fromLatin1(c.text)) << c.fps;

    VideoInfo v = source(1920, 1080, 25);
    // The segment's share of the file by time: 100,000,000 x 60 / 600 = 10,000,000.
    EXPECT_EQ(ExportPreflightChecks::sourceBytesForSegment(v, 60), 10000000);
    EXPECT_EQ(ExportPreflightChecks::sourceBytesForSegment(v, 6000), 100000000); // capped at the whole file
    // A length of zero gives the whole file's size, not zero bytes.
    EXPECT_EQ(ExportPreflightChecks::sourceBytesForSegment(v, 0), 100000000);
    // With no file size there is nothing to take a share of, so the result is empty rather than 0.
    v.fileSize = 0;
    EXPECT_FALSE(ExportPreflightChecks::sourceBytesForSegment(v, 60));

    // Quality-controlled encodes have no estimate; hardware at a bit rate has one.
    auto crf = liveSettings();
    crf.rateControlMode = RateControlMode::crf;
    EXPECT_FALSE(ExportPreflightChecks::estimatedOutputBytes(crf, ResolvedVideoCodec::h264, true, 60));
    auto hw = liveSettings();
    hw.useHardwareEncoder = true;
    // The entry is filed under the engine the settings already select. 4 Mbps for 10 s gives
    // 4,000,000 x 10 / 8 = 5,000,000 bytes, so the AAC sound of liveSettings() is not counted.
    hw.hardwareEngines = {HardwareEngineSetting{hw.engine, HardwareControlMode::bitrate, std::nullopt, 4.0}};
    EXPECT_EQ(ExportPreflightChecks::estimatedOutputBytes(hw, ResolvedVideoCodec::h264, true, 10), 5000000);
    // The same bit rate gives no estimate for ProRes.
    EXPECT_FALSE(ExportPreflightChecks::estimatedOutputBytes(hw, ResolvedVideoCodec::prores, true, 10));
}

// Every track of the source the output cannot hold is named, and every one it
// converts to fit: none is dropped without a word.
TEST(ExportPreflightChecks, TracksLeftOutOrConvertedAreNamed)
{
    using Kind = SourceStream::Kind;
    // Titles are read as UTF-8 because one holds a letter outside ASCII; codec names and languages
    // here are plain ASCII.
    const auto track = [](int index, Kind kind, const char *codec, const char *language = "", const char *title = "") {
        SourceStream s;
        s.index = index;
        s.kind = kind;
        s.codecName = QString::fromLatin1(codec);
        s.language = QString::fromLatin1(language);
        s.title = QString::fromUtf8(title);
        return s;
    };
    VideoInfo video = source(1920, 1080, 25, QStringLiteral("mkv"));
    SourceStream font = track(5, Kind::attachment, "ttf");
    font.fileName = QStringLiteral("font.ttf");
    // For MP4, tracks 0 and 1 go in as they are, 2 becomes ALAC and 3 becomes mov_text, while the
    // picture subtitles in 4 and the font in 5 have no place there.
    video.streams = {track(0, Kind::video, "h264"), track(1, Kind::audio, "aac", "eng"),
                     track(2, Kind::audio, "pcm_s24le", "fre", "Français"), track(3, Kind::subtitle, "subrip", "fre"),
                     track(4, Kind::subtitle, "hdmv_pgs_subtitle", "eng"), font};
    SegmentExportSettings master;
    master.type = ExportType::master;
    ExportPreflightChecks::Facts facts;
    facts.videoInfo = &video;
    facts.sourceAudioCodec = QStringLiteral("aac");
    const QList<ExportPreflightIssue> issues = ExportPreflightChecks::issues(item(master), facts);
    // Tracks left out share one warning; conversions get a notice for each kind of track, sound
    // before subtitles.
    ASSERT_EQ(issues.size(), 3);
    EXPECT_EQ(issues[0].severity, ExportPreflightSeverity::warning);
    // Track numbers count from 1 within their kind, not by stream index: stream 4 is subtitle 2
    // and stream 5 is attachment 1. In brackets follow the codec and what else is known, here a
    // language or a file name.
    EXPECT_EQ(issues[0].message,
              message({ExportPreflightSeverity::warning, "preflight.tracksLeftOut",
                       {intro,
                        L10n::text(L10nKey(QStringLiteral("preflight.track.subtitle")), {QStringLiteral("2")})
                            + QStringLiteral(" (hdmv_pgs_subtitle, eng), ")
                            + L10n::text(L10nKey(QStringLiteral("preflight.track.attachment")), {QStringLiteral("1")})
                            + QStringLiteral(" (ttf, font.ttf)"),
                        QStringLiteral("MP4")}}));
    EXPECT_EQ(issues[0].segmentId, 2);
    EXPECT_EQ(issues[1].severity, ExportPreflightSeverity::auto_);
    // Stream 2 is the second sound track, and its title follows the language in curly quotes.
    EXPECT_EQ(issues[1].message,
              message({ExportPreflightSeverity::auto_, "preflight.tracksConverted",
                       {intro,
                        L10n::text(L10nKey(QStringLiteral("preflight.track.audio")), {QStringLiteral("2")})
                            + QString::fromUtf8(" (pcm_s24le, fre, \u201CFrançais\u201D)"),
                        QStringLiteral("ALAC"), QStringLiteral("MP4")}}));
    EXPECT_EQ(issues[2].message,
              message({ExportPreflightSeverity::auto_, "preflight.tracksConverted",
                       {intro,
                        L10n::text(L10nKey(QStringLiteral("preflight.track.subtitle")), {QStringLiteral("1")})
                            + QStringLiteral(" (subrip, fre)"),
                        QStringLiteral("mov_text"), QStringLiteral("MP4")}}));

    // In MOV the PCM sound goes as it is.
    master.format = ExportFormat::mov;
    const QList<ExportPreflightIssue> inMov = ExportPreflightChecks::issues(item(master), facts);
    // The ALAC notice is gone and the other two remain, so index 1 is now the subtitle conversion:
    // MOV takes mov_text as well.
    ASSERT_EQ(inMov.size(), 2);
    EXPECT_TRUE(inMov[1].message.contains(QStringLiteral("mov_text")));
}
