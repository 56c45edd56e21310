/*
 * Feeds fixed numbers and settings to the functions behind an export's progress display, and
 * compares what comes back with values worked out by hand. The path runs from ffmpeg's out time
 * and the output's length, through the percentages and the elapsed time, to the record that also
 * describes the export's settings. The last tests check the opening arguments of a segment's
 * ffmpeg command and the name a segment is shown under. No test here starts ffmpeg, and none
 * shares state with another, so they can run in any order.
 */
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nRuntime.h"
#include "Planning/ExportOutputCommand.h"
#include "Services/Export/CutService.h"
#include "Services/Export/ExportProgressBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ExportProgressBuilder::calculateProgress;
using Clock = ExportProgressBuilder::Clock;

// One call of calculateProgress and the two percentages it must give. The out time and the total
// share a unit, and only their ratio counts, so the cases mix small and large numbers freely. The
// output index counts from one.
struct PercentCase {
    const char *what;
    qint64 outTime;
    qint64 total;
    int outputIndex;
    int totalSegments;
    double segment;
    double overall;
};

} // namespace

TEST(CutServiceProgressTest, PercentagesStayWithinZeroAndHundred)
{
    // The overall figure is the finished outputs plus the part done of this one, over all outputs:
    // the third of four at half gives (2 + 0.5) / 4 = 62.5. An output of zero length counts as not
    // begun, so the second of four gives 1 / 4 = 25. An index outside the range is held to it, 9
    // of 4 ending at 100 and -3 at 0.
    const PercentCase cases[] = {
        {"half of the only output", 2'000'000, 4'000'000, 1, 1, 50, 50},
        {"third of four outputs at half", 500, 1000, 3, 4, 50, 62.5},
        {"second of three at the start", 0, 1000, 2, 3, 0, 100.0 / 3.0},
        {"out time beyond the length", 9'000'000, 4'000'000, 1, 1, 100, 100},
        {"zero length output", 1'000'000, 0, 2, 4, 0, 25},
        {"no outputs at all", 500, 1000, 1, 0, 50, 0},
        // ffmpeg reports a negative out time while its encoders prime.
        {"negative out time", -23'220, 4'000'000, 1, 1, 0, 0},
        {"negative out time in a later output", -5'000'000, 4'000'000, 3, 4, 0, 50},
        {"output index past the total", 1000, 1000, 9, 4, 100, 100},
        {"output index below one", 0, 1000, -3, 4, 0, 0},
        {"largest counts", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 1, 1, 100, 100},
    };
    // The same instant serves as start and as now, so the elapsed time plays no part in these
    // cases.
    const Clock::time_point start = Clock::now();
    for (const PercentCase &c : cases) {
        const auto p = calculateProgress(c.outTime, c.total, c.outputIndex, c.totalSegments, start, start);
        EXPECT_DOUBLE_EQ(p.segmentPercent, c.segment) << c.what;
        EXPECT_NEAR(p.overallPercent, c.overall, 1e-9) << c.what;
        // A plain division by a zero length or by zero outputs would give NaN or infinity.
        EXPECT_TRUE(std::isfinite(p.segmentPercent) && std::isfinite(p.overallPercent)) << c.what;
    }
}

TEST(CutServiceProgressTest, ElapsedIsTheWholeTimeSinceTheRunStarted)
{
    const Clock::time_point start = Clock::now();
    // 187.9 s are 3 minutes and 7.9 seconds: the fraction is cut off, not rounded up to 0:03:08.
    EXPECT_EQ(calculateProgress(0, 1, 1, 1, start, start + std::chrono::milliseconds(187'900)).elapsed, "0:03:07");
    // A clock that went backwards never shows a negative time.
    EXPECT_EQ(calculateProgress(0, 1, 1, 1, start, start - std::chrono::seconds(5)).elapsed, "0:00:00");
}

TEST(CutServiceProgressTest, LengthsInMicrosecondsNeverGoNegativeOrOverflow)
{
    // Lengths come in seconds. 7.5000009 s would be 7,500,000.9 microseconds and is cut to
    // 7,500,000. A finite length too large for the integer stops at its maximum, while infinity
    // and NaN count as no length and give 0.
    EXPECT_EQ(ExportProgressBuilder::lengthMicroseconds(4.0), 4'000'000);
    EXPECT_EQ(ExportProgressBuilder::lengthMicroseconds(7.5000009), 7'500'000);
    EXPECT_EQ(ExportProgressBuilder::lengthMicroseconds(-1.0), 0);
    EXPECT_EQ(ExportProgressBuilder::lengthMicroseconds(std::nan("")), 0);
    EXPECT_EQ(ExportProgressBuilder::lengthMicroseconds(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(ExportProgressBuilder::lengthMicroseconds(1e300), std::numeric_limits<qint64>::max());
}

TEST(CutServiceProgressTest, ProgressRecordDescribesSoftwareAndHardwareSettings)
{
    FFmpegProgress ffmpeg;
    ffmpeg.frame = "42";
    ffmpeg.fps = "25.0";
    ffmpeg.bitrate = "N/A";
    ffmpeg.totalSize = "1.50MiB";
    ffmpeg.speed = "1.2x";
    ffmpeg.outTime = "00:00:01.680000";
    ExportProgressBuilder::Percentages percentages{25, 62.5, "0:00:03"};

    SegmentExportSettings software;
    software.type = ExportType::builtinPreset;
    software.presetId = QStringLiteral("kadrel.builtin.p02");
    software.size = 1080;
    software.fps = 29.97;
    software.rateControlMode = RateControlMode::cbr;
    software.crf = 24;
    software.bitrate = 6.0;
    software.preset = EncoderPreset::fast;
    // The positions 2, 3 and 4 come back as the segment's index, its output's index and the total;
    // the current segment reads 3 as well.
    const ExportProgressState s = ExportProgressBuilder::buildProgressState(
        ffmpeg, percentages, software, {"-c:v", "libx264", "-tune", "film"}, {"-tune", "film"}, ExportFormat::mov, 2,
        3, 4);
    EXPECT_EQ(s.segmentIndex, 2);
    EXPECT_EQ(s.segmentOutputIndex, 3);
    EXPECT_EQ(s.currentSegment, 3);
    EXPECT_EQ(s.totalSegments, 4);
    EXPECT_EQ(s.segmentPercent, 25);
    EXPECT_EQ(s.overallPercent, 62.5);
    EXPECT_EQ(s.frame, "42");
    EXPECT_EQ(s.bitrate, "N/A");
    EXPECT_EQ(s.totalSize, "1.50MiB");
    EXPECT_EQ(s.outTime, "00:00:01.680000");
    EXPECT_EQ(s.elapsed, "0:00:03");
    // A preset's id takes the place of the type's own name. The hardware record below has no id
    // and shows "builtin-preset" instead.
    EXPECT_EQ(s.exportType, "kadrel.builtin.p02");
    EXPECT_EQ(s.exportFormat, "mov");
    EXPECT_EQ(s.exportSize, "1080p");
    EXPECT_EQ(s.exportFps, "29.97");
    EXPECT_EQ(s.exportRateControlMode, "cbr");
    EXPECT_EQ(s.exportCrf, "24");
    EXPECT_EQ(s.exportBitrate, "6.0 Mbps");
    EXPECT_EQ(s.exportPreset, "fast");
    EXPECT_FALSE(s.exportIsHardware);
    EXPECT_TRUE(s.exportHardwareQuality.isEmpty());
    EXPECT_EQ(s.exportParams, QStringList({"-c:v", "libx264", "-tune", "film"}));
    EXPECT_EQ(s.configParams, QStringList({"-tune", "film"}));

    // The copy still holds CRF 24, 6.0 Mbps and the fast preset, so the empty fields expected
    // below show that software values are left out of a hardware record.
    SegmentExportSettings hardware = software;
    hardware.type = ExportType::builtinPreset;
    hardware.presetId.reset();
    hardware.useHardwareEncoder = true;
    hardware.engine = HardwareEngine::videotoolbox;
    // Two engines are listed and the chosen one is the second: the record must show its 60 and 3.0
    // Mbps, not the 80 of the first.
    hardware.hardwareEngines = {HardwareEngineSetting{HardwareEngine::nvenc, HardwareControlMode::quality, 80, {}},
                                HardwareEngineSetting{HardwareEngine::videotoolbox, HardwareControlMode::bitrate, 60, 3.0}};
    const ExportProgressState h =
        ExportProgressBuilder::buildProgressState(ffmpeg, percentages, hardware, {}, {}, ExportFormat::mp4, 0, 1, 1);
    EXPECT_EQ(h.exportType, "builtin-preset");
    EXPECT_EQ(h.exportFormat, "mp4");
    EXPECT_TRUE(h.exportIsHardware);
    EXPECT_EQ(h.exportRateControlMode, "bitrate");
    EXPECT_EQ(h.exportHardwareQuality, "60");
    EXPECT_EQ(h.exportHardwareBitrate, "3.0 Mbps");
    EXPECT_TRUE(h.exportCrf.isEmpty());
    EXPECT_TRUE(h.exportBitrate.isEmpty());
    EXPECT_TRUE(h.exportPreset.isEmpty());
}

TEST(CutServiceProgressTest, SegmentCommandHeadSeeksInTheInputAndLimitsTheOutput)
{
    // With -ss ahead of -i ffmpeg seeks in the input, and -t after it limits the output by length
    // rather than by end: 20.0 - 12.5 = 7.5 s.
    const QStringList expected{"-y", "-ss", "12.500000", "-noautorotate", "-i", "/v/a.mov", "-t", "7.500000",
                               "-nostats", "-progress", "pipe:2"};
    EXPECT_EQ(ExportOutputCommand::head("/v/a.mov", 12.5, 20.0), expected);
    EXPECT_EQ(ExportOutputCommand::formatSeconds(75.5), "75.500000");
    EXPECT_EQ(ExportOutputCommand::formatSeconds(std::nan("")), "0.000000");
}

TEST(CutServiceProgressTest, SegmentDisplayNames)
{
    // The index counts from zero and the name from one, padded to three digits: 4 gives 005, and
    // 999 grows to 1000. A null title counts as no title, and without a source name the localized
    // prefix steps in.
    EXPECT_EQ(CutService::segmentDisplayName(QStringLiteral("intro"), 4, "cam"), "intro");
    EXPECT_EQ(CutService::segmentDisplayName(QString(), 4, "cam"), "cam-005");
    EXPECT_EQ(CutService::segmentDisplayName(std::nullopt, 999, "cam"), "cam-1000");
    EXPECT_EQ(CutService::segmentDisplayName(std::nullopt, 0, QString()),
              L10nRuntime::text(L10nKeys::Segment::defaultPrefix) + "-001");
}
