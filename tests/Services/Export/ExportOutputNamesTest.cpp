/*
 * Encodes a two-second clip for a table row, asks the preflight check which file name it plans,
 * then runs the real export with the same settings and compares the written file with that plan.
 * The services probe the clip to fill the check's facts, and the export is given the same path.
 * What the check is told (number, prefix, names) has to mirror the arguments of the run, or a
 * mismatch would say nothing about the naming itself.
 */
#include "Models/Export/ExportRequestItem.h"
#include "Planning/ExportFileNaming.h"
#include "Services/Export/CutService.h"
#include "Services/Export/ExportOutputRunner.h"
#include "Services/Export/ExportPreflightChecks.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cctype>
#include <ostream>

using namespace CutServiceTestSupport;

// The export check names every output before anything runs (to say which
// names it shortens); the run then writes it. Both go by one name, whatever
// the container, the sound's codec, the prefix and the segment's name: the
// name the check judged is the file the run writes.
namespace {

// How an output is asked for.
enum class Run {
    // Goes through cutVideo; the check is given position 1, as the run holds a single segment.
    batch,        // Export All: numbered outputs, a segment's own name only
    // Goes through cutSingleSegment; the check is given no position.
    alone,        // one segment
    // Goes through extractAudio, which is handed no settings, so for this run the row's type
    // reaches the check alone.
    audioOfOne,   // one segment's sound
};

// Rows fill this struct by position: a field added anywhere but at the end shifts the values after
// it. Trailing fields a row leaves out keep their defaults, as `shortened` does where the name is
// expected to fit.
struct Case {
    // Becomes the test's name too, so it must stay unique once spaces and punctuation have turned
    // into underscores.
    const char *what;
    // The source: a picture codec and container, a sound codec.
    QStringList pictureEncode;
    QString sourceExtension;
    QStringList soundEncode;
    Run run = Run::batch;
    ExportType type = ExportType::master;
    // Copied into the settings for ExportType::custom alone; a value given with another type has
    // no effect.
    std::optional<ExportFormat> format;
    QString segmentPrefix;
    std::optional<QString> name; // the segment's own name
    // What the run's file name ends with.
    QString extension;
    bool shortened = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.what;
}

// At most 10 frames lie between keyframes, 0.4 s at the clip's 25 frames a second, so even this
// short source has several for a stream copy to start from.
const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p"};
const QStringList aac{"-c:a", "aac"};

// One letter is one byte in UTF-8, so longText(300) is 300 bytes: the length in characters can be
// set against a limit counted in bytes.
QString longText(int characters)
{
    return QString(characters, QLatin1Char('n'));
}

QList<Case> cases()
{
    const std::optional<QString> intro = QStringLiteral("intro");
    // The rows cover the choice of extension by container and by sound codec, then names too long,
    // names with characters a file name may not hold, and segments without a name. Prefixes vary
    // as well, since the prefix takes its share of the length.
    return {
        {"copy into MP4", h264, "mp4", aac, Run::batch, ExportType::master, {}, "cam", intro, ".mp4"},
        {"copy of a MOV into MOV", h264, "mov", aac, Run::alone, ExportType::master, {}, "cam", intro, ".mov"},
        {"copy of a Matroska file into MP4", h264, "mkv", aac, Run::batch, ExportType::master, {}, {}, intro,
         ".mp4"},
        // Flash video's pictures go into MOV, not MP4.
        {"copy MP4 cannot hold goes into MOV", {"-c:v", "flv", "-g", "10"}, "flv", {"-c:a", "libmp3lame"}, Run::batch,
         ExportType::master, {}, "cam", intro, ".mov"},
        {"encode into MOV", h264, "mp4", aac, Run::alone, ExportType::custom, ExportFormat::mov, "cam", intro, ".mov"},
        {"aac", h264, "mkv", aac, Run::batch, ExportType::audio, {}, "cam", intro, ".aac"},
        {"mp3", h264, "mkv", {"-c:a", "libmp3lame"}, Run::batch, ExportType::audio, {}, "cam", intro, ".mp3"},
        {"opus", h264, "mkv", {"-c:a", "libopus"}, Run::batch, ExportType::audio, {}, "cam", intro, ".opus"},
        {"vorbis", h264, "mkv", {"-c:a", "libvorbis"}, Run::batch, ExportType::audio, {}, "cam", intro, ".ogg"},
        {"flac", h264, "mkv", {"-c:a", "flac"}, Run::batch, ExportType::audio, {}, "cam", intro, ".flac"},
        {"alac", h264, "mkv", {"-c:a", "alac"}, Run::batch, ExportType::audio, {}, "cam", intro, ".m4a"},
        {"pcm", h264, "mkv", {"-c:a", "pcm_s16le"}, Run::batch, ExportType::audio, {}, "cam", intro, ".wav"},
        {"ac3", h264, "mkv", {"-c:a", "ac3"}, Run::batch, ExportType::audio, {}, "cam", intro, ".ac3"},
        {"eac3", h264, "mkv", {"-c:a", "eac3"}, Run::batch, ExportType::audio, {}, "cam", intro, ".eac3"},
        {"another codec goes into Matroska", h264, "mkv", {"-c:a", "pcm_s24be"}, Run::batch, ExportType::audio, {},
         "cam", intro, ".mka"},
        {"one segment's sound", h264, "mp4", aac, Run::audioOfOne, ExportType::audio, {}, "cam", intro, ".aac"},
        {"a long name, numbered", h264, "mp4", aac, Run::batch, ExportType::master, {}, "cam", longText(300), ".mp4",
         true},
        {"a long name alone", h264, "mp4", aac, Run::alone, ExportType::master, {}, "cam", longText(300), ".mp4", true},
        {"a long name of a sound", h264, "mp4", aac, Run::batch, ExportType::audio, {}, "cam", longText(300), ".aac",
         true},
        {"refused characters", h264, "mp4", aac, Run::batch, ExportType::master, {}, "Call 10:30",
         QStringLiteral("Q&A: \"why?\" <3 | *all*"), ".mp4"},
        {"refused characters alone", h264, "mov", aac, Run::alone, ExportType::master, {}, "a|b", QStringLiteral("c>d"),
         ".mov"},
        // A segment without a name of its own: the numbered output carries
        // none, though the item holds the default name the single export uses.
        {"an unnamed segment under a long prefix", h264, "mp4", aac, Run::batch, ExportType::master, {}, longText(240),
         std::nullopt, ".mp4"},
        {"an unnamed segment's sound under a long prefix", h264, "mp4", aac, Run::batch, ExportType::audio, {},
         longText(240), std::nullopt, ".aac"},
        {"an unnamed segment alone", h264, "mp4", aac, Run::alone, ExportType::master, {}, "cam", std::nullopt,
         ".mp4"},
    };
}

// GoogleTest builds a new fixture for each row, so no row finds files of another in its folder.
// Members are destroyed in reverse order, which keeps the folder until the services are gone.
class ExportOutputNamesTest : public ::testing::TestWithParam<Case>
{
protected:
    QTemporaryDir m_dir;
    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    FFmpegRunner m_runner{systemTools()};
    // Must stay below the three members its initializer uses, as members are initialized in the
    // order of their declaration.
    CutService m_service{m_runner, m_videoService, m_metadataService, noHardware()};
};

} // namespace

TEST_P(ExportOutputNamesTest, TheNameTheCheckJudgedIsTheFileTheRunWrites)
{
    const Case &c = GetParam();
    ASSERT_TRUE(m_dir.isValid());
    const QString source = m_dir.filePath(QStringLiteral("source.") + c.sourceExtension);
    // The creation time is stamped on the clip to give the check and the run a fixed recording
    // time to read.
    ASSERT_TRUE(TestMedia::ffmpeg(
        QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000:duration=2"}
        + c.pictureEncode + c.soundEncode
        + QStringList{"-metadata", "creation_time=2024-05-01T09:15:30.000000Z", source}));

    const double start = 0.4; // a time of day past the recording's start
    const double end = 1.6;
    SegmentExportSettings settings = masterSettings();
    settings.type = c.type;
    // The custom row really encodes; the fastest preset keeps that short, and the name does not
    // hang on picture quality.
    if (c.type == ExportType::custom) {
        settings.codec = ExportCodec::h264;
        settings.preset = EncoderPreset::ultrafast;
        settings.format = c.format;
    }

    // The check, with what the export workflow knows of the source, the
    // item as it makes it (the default name standing in for a missing one).
    const VideoInfo info = AsyncTest::run(m_videoService.videoInfo(source));
    ExportRequestItem item;
    // The same id 0 is used for the segment, its properties and its output folder in the batch run
    // below.
    item.segmentId = 0;
    item.settings = settings;
    item.start = start;
    item.end = end;
    item.segmentName = c.name.value_or(QStringLiteral("Segment 1"));
    // Stays empty for an unnamed segment, which is how the check can tell a real name from the
    // default one in segmentName.
    item.customName = c.name;
    item.displayName = *item.segmentName;
    ExportPreflightChecks::Facts facts;
    // Facts holds a pointer, so `info` has to outlive each call that is given `facts`.
    facts.videoInfo = &info;
    facts.sourceAudioCodec = AsyncTest::run(m_videoService.audioCodec(source));
    facts.creationTime = AsyncTest::run(m_videoService.videoCreationTime(source));
    const bool numbered = c.run == Run::batch;
    // The source is passed along with the prefix because a row may leave the prefix empty, as the
    // Matroska copy does. The run gets the same two values.
    const ExportFileNaming::FileName planned = ExportPreflightChecks::plannedFileName(
        item, ExportOutputRunner::namePrefix(c.segmentPrefix, source),
        numbered ? std::optional<qint64>(1) : std::nullopt, facts);
    EXPECT_EQ(planned.shortened, c.shortened) << planned.name.toStdString();
    // The warning shown to the user must agree with the plan's own flag: an issue exactly when the
    // name was shortened.
    EXPECT_EQ(ExportPreflightChecks::shortenedNameIssue(item, ExportOutputRunner::namePrefix(c.segmentPrefix, source),
                                                        numbered ? std::optional<qint64>(1) : std::nullopt, facts)
                  .has_value(),
              c.shortened);

    // The run, as the export workflow starts it.
    const QString directory = m_dir.filePath(QStringLiteral("out"));
    // One outcome for the three ways of running, so the checks after the switch apply to them
    // alike.
    StreamOutcome outcome;
    switch (c.run) {
    case Run::batch: {
        SegmentProperties properties(0);
        // The optional is handed on as it is, not the item's default name, so an unnamed segment
        // reaches the batch run unnamed.
        properties.name = c.name;
        properties.exportSettings = settings;
        // The last number is the segment's length: 1.6 - 0.4 = 1.2 s.
        const QList<CutService::Segment> segments{{CutSegment{0, start, end, end - start}, properties}};
        outcome = AsyncTest::run(
            drain(m_service.cutVideo(source, segments, c.segmentPrefix, {{0, directory}}, OutputReplacement())));
        break;
    }
    case Run::alone:
        outcome = AsyncTest::run(drain(m_service.cutSingleSegment(source, start, end, settings, item.segmentName,
                                                                  item.displayName, c.segmentPrefix, directory,
                                                                  false, item.segmentId)));
        break;
    case Run::audioOfOne:
        outcome = AsyncTest::run(drain(
            m_service.extractAudio(source, start, end, item.segmentName, c.segmentPrefix, directory, false)));
        break;
    }
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.completed());
    // A run can complete and still have failed outputs. Their messages are reported first, then
    // the test stops, because first() below needs a list that is not empty.
    if (outcome.completed()->outputFiles.size() != 1) {
        for (const ExportResult::FailedOutput &failed : outcome.completed()->failedOutputs)
            ADD_FAILURE() << failed.message.toStdString();
        FAIL() << "no file written";
    }
    const QString written = outcome.completed()->outputFiles.first();
    EXPECT_TRUE(QFileInfo::exists(written));
    // The file lies directly in the chosen folder, not in a subfolder. The test never creates that
    // folder itself.
    EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(directory).absoluteFilePath());
    EXPECT_EQ(QFileInfo(written).fileName().toStdString(), planned.name.toStdString());
    EXPECT_TRUE(planned.name.endsWith(c.extension)) << planned.name.toStdString();
    // The limit is in bytes, so the size is taken after conversion to UTF-8; a letter outside
    // ASCII counts more than once.
    EXPECT_LE(planned.name.toUtf8().size(), ExportFileNaming::maxFileNameBytes);
}

// GoogleTest accepts letters, digits and underscores in these names: "one segment's sound" becomes
// "one_segment_s_sound".
INSTANTIATE_TEST_SUITE_P(Outputs, ExportOutputNamesTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name;
                             // The cast to unsigned char in the loop is needed because
                             // std::isalnum is undefined for negative values, which a plain char
                             // may hold.
                             for (const char ch : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });
