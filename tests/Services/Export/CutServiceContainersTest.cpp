#include "Localization/L10n.h"
#include "Localization/L10nKeys/Preflight.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/LocalizationStore.h"
#include "Models/Export/ExportPreflightSeverity.h"
#include "Planning/ExportParamsBuilder.h"
#include "Services/Export/CutService.h"
#include "Services/Export/ExportPreflightChecks.h"
#include "Services/Export/ExportReceiptBuilder.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <ostream>

using namespace CutServiceTestSupport;

// Sources of the older web and phone formats, exported as they are (the
// default lossless choice): what MOV holds and MP4 does not goes into a MOV
// whose pictures are the source's between the cuts, which opens and cuts
// again; what neither holds is refused by the export check, which names the
// track and its codec, before anything runs; a sound converted to fit is
// named by the check and by the receipt.
namespace {

constexpr int fps = 25;
constexpr int frameCount = 50;
// A cut on a keyframe (every 10 frames) and one between.
const QList<int> cutFrames{20, 35};

struct Source {
    const char *name;
    QString extension;
    // After the picture (input 0) and the sound (input 1).
    QStringList encode;
    // What the export writes: the container's extension and the codecs as
    // written; none when the export check refuses the copy.
    QString outputExtension;
    QString videoCodec;
    QString audioCodec;
    // The codec the check names: refused, or converted (to `convertedTo`).
    QString namedCodec;
    QString convertedTo;
};

void PrintTo(const Source &source, std::ostream *out)
{
    *out << source.name;
}

bool hasEncoder(const QString &name)
{
    const QByteArray encoders = MediaCheck::toolOutput("ffmpeg", {"-hide_banner", "-encoders"});
    return encoders.contains(" " + name.toLatin1() + " ");
}

const QStringList keyframes{"-g", "10"};

QList<Source> sources()
{
    // A phone's 3GP has AMR sound where ffmpeg can write it, else AAC.
    const bool amr = hasEncoder(QStringLiteral("libopencore_amrnb"));
    const QStringList phoneSound = amr ? QStringList{"-c:a", "libopencore_amrnb", "-ar", "8000", "-ac", "1"}
                                       : QStringList{"-c:a", "aac"};
    return {
        // VP8 goes into neither MP4 nor MOV.
        {"webm", "webm", QStringList{"-c:v", "libvpx", "-b:v", "300k"} + keyframes + QStringList{"-c:a", "libvorbis"},
         {}, {}, {}, "vp8", {}},
        {"ogg", "ogv", QStringList{"-c:v", "libtheora"} + keyframes + QStringList{"-c:a", "libvorbis"}, ".mov",
         "theora", "vorbis", {}, {}},
        {"flv", "flv", QStringList{"-c:v", "flv"} + keyframes + QStringList{"-c:a", "libmp3lame"}, ".mov", "flv1",
         "mp3", {}, {}},
        {"3gp", "3gp", QStringList{"-c:v", "h263"} + keyframes + phoneSound, ".mov", "h263",
         amr ? "amr_nb" : "aac", {}, {}},
        {"cinepak", "avi", QStringList{"-c:v", "cinepak"} + keyframes + QStringList{"-c:a", "pcm_u8"}, ".mov",
         "cinepak", "pcm_u8", {}, {}},
        // A camera's AVI: its pictures go into MP4, its 8-bit PCM does not.
        {"camera", "avi", QStringList{"-c:v", "mjpeg"} + QStringList{"-c:a", "pcm_u8"}, ".mp4", "mjpeg", "alac",
         "pcm_u8", "ALAC"},
    };
}

QString makeSource(const Source &source, const QTemporaryDir &directory)
{
    const QString path = directory.filePath(QStringLiteral("source-%1.%2").arg(QLatin1String(source.name), source.extension));
    const bool made = TestMedia::ffmpeg(
        QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=352x288:rate=%1:duration=2").arg(fps), "-f",
                    "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"}
        + source.encode + QStringList{path});
    return made ? path : QString();
}

// The texts in English while a test runs: what the check and the run say is
// read for the names it holds.
class InEnglish
{
public:
    InEnglish() { LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en"))); }
    ~InEnglish() { LocalizationStore::shared().setSelection(m_previous); }
    InEnglish(const InEnglish &) = delete;
    InEnglish &operator=(const InEnglish &) = delete;

private:
    LocalizationStore::Selection m_previous = LocalizationStore::shared().selection();
};

class CutServiceContainersTest : public ::testing::TestWithParam<Source>
{
protected:
    InEnglish m_english;
    QTemporaryDir m_directory;
    // The lossless export of `path` cut at `cuts` (timeline seconds) into `directory`.
    StreamOutcome cut(const QString &path, const QList<double> &cuts, double duration, const QString &directory)
    {
        const QList<double> bounds = QList<double>{0} + cuts + QList<double>{duration};
        QList<CutService::Segment> segments;
        QMap<qint64, QString> directories;
        for (int i = 0; i + 1 < bounds.size(); ++i) {
            SegmentProperties properties(i);
            properties.exportSettings = masterSettings();
            segments.append({CutSegment{i, bounds.at(i), bounds.at(i + 1), bounds.at(i + 1) - bounds.at(i)}, properties});
            directories.insert(i, directory);
        }
        return AsyncTest::run(drain(m_service.cutVideo(path, segments, QString(), directories, true)));
    }

    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    FFmpegRunner m_runner{systemTools()};
    CutService m_service{m_runner, m_videoService, m_metadataService, noHardware()};
};

} // namespace

TEST_P(CutServiceContainersTest, ALosslessCutGoesWhereItsTracksCanGoOrIsRefusedFirst)
{
    const Source &source = GetParam();
    ASSERT_TRUE(m_directory.isValid());
    const QString path = makeSource(source, m_directory);
    ASSERT_FALSE(path.isEmpty());
    const VideoInfo info = AsyncTest::run(m_videoService.videoInfo(path));
    const QList<QByteArray> sourcePictures = MediaCheck::pictures(path);
    const QList<double> times = MediaCheck::pictureTimes(path);
    ASSERT_EQ(sourcePictures.size(), frameCount);
    ASSERT_EQ(times.size(), frameCount);

    // The export check, before anything runs.
    ExportRequestItem item;
    item.segmentId = 1;
    item.displayName = QStringLiteral("intro");
    item.settings = masterSettings();
    item.start = 0;
    item.end = info.duration;
    ExportPreflightChecks::Facts facts;
    facts.videoInfo = &info;
    facts.sourceAudioCodec = AsyncTest::run(m_videoService.audioCodec(path));
    const QList<ExportPreflightIssue> issues = ExportPreflightChecks::issues(item, facts);
    const auto naming = [&](ExportPreflightSeverity severity, const QString &text) {
        return std::count_if(issues.cbegin(), issues.cend(), [&](const ExportPreflightIssue &issue) {
            return issue.severity == severity && issue.message.contains(text);
        });
    };
    const QString videoTrack = L10n::text(L10nKeys::Preflight::trackVideo, {QStringLiteral("1")});
    const QString audioTrack = L10n::text(L10nKeys::Preflight::trackAudio, {QStringLiteral("1")});
    const QList<double> cuts{times.at(cutFrames.at(0)), times.at(cutFrames.at(1))};
    const QString directory = m_directory.filePath(QLatin1String(source.name));

    if (source.outputExtension.isEmpty()) {
        // Refused, naming the track and its codec; the segment is the user's
        // to give a preset that converts it.
        ASSERT_EQ(naming(ExportPreflightSeverity::blocking, videoTrack + QStringLiteral(" (") + source.namedCodec), 1)
            << (issues.isEmpty() ? std::string("no finding") : issues.first().message.toStdString());
        const auto blocking = std::find_if(issues.cbegin(), issues.cend(), [](const ExportPreflightIssue &issue) {
            return issue.severity == ExportPreflightSeverity::blocking;
        });
        EXPECT_EQ(blocking->segmentId, 1);
        // Run all the same, no output is attempted: nothing is written, and
        // the failure names the track.
        const StreamOutcome outcome = cut(path, cuts, info.duration, directory);
        QStringList failures;
        if (outcome.error)
            failures.append(outcome.error->message());
        if (outcome.completed()) {
            EXPECT_TRUE(outcome.completed()->outputFiles.isEmpty());
            for (const ExportResult::FailedOutput &failed : outcome.completed()->failedOutputs)
                failures.append(failed.message);
        }
        ASSERT_FALSE(failures.isEmpty());
        for (const QString &failure : std::as_const(failures))
            EXPECT_TRUE(failure.contains(source.namedCodec)) << failure.toStdString();
        EXPECT_TRUE(QDir(directory).entryList(QDir::Files | QDir::Hidden).isEmpty());
        return;
    }

    EXPECT_EQ(naming(ExportPreflightSeverity::blocking, QString()), 0) << issues.first().message.toStdString();
    // The output's name, as the export previews it, has the run's extension.
    EXPECT_EQ(ExportParamsBuilder::resolvedOutputContainer(masterSettings(), &info) == ExportFormat::mov,
              source.outputExtension == QLatin1String(".mov"));
    const QStringList receiptConversions = ExportReceiptBuilder::conversions(masterSettings(), &info);
    if (source.convertedTo.isEmpty()) {
        EXPECT_TRUE(receiptConversions.isEmpty()) << receiptConversions.join(' ').toStdString();
    } else {
        const QString track = audioTrack + QStringLiteral(" (") + source.namedCodec + QLatin1Char(')');
        EXPECT_EQ(naming(ExportPreflightSeverity::auto_, track), 1);
        EXPECT_EQ(naming(ExportPreflightSeverity::auto_, source.convertedTo), 1);
        ASSERT_EQ(receiptConversions.size(), 1);
        EXPECT_EQ(receiptConversions.first(),
                  L10n::text(L10nKeys::Progress::receiptConverted, {track, source.convertedTo}));
    }

    // Cut, then open each output and cut it again at its middle frame: every
    // time the pictures are the source's for the part.
    const StreamOutcome outcome = cut(path, cuts, info.duration, directory);
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.completed());
    const QStringList outputs = outcome.completed()->outputFiles;
    ASSERT_EQ(outputs.size(), 3);
    const QList<int> firstFrames = QList<int>{0} + cutFrames + QList<int>{frameCount};
    for (int i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const QString &output = outputs.at(i);
        EXPECT_TRUE(output.endsWith(source.outputExtension)) << output.toStdString();
        // The tracks in the source's order (a Flash video's sound comes first).
        QStringList codecs;
        for (const MediaCheck::Stream &stream : MediaCheck::streams(output))
            codecs.append(stream.type + QLatin1Char(' ') + stream.codec);
        codecs.sort();
        EXPECT_EQ(codecs, (QStringList{"audio " + source.audioCodec, "video " + source.videoCodec}));
        const int first = firstFrames.at(i);
        const int end = firstFrames.at(i + 1);
        const QList<QByteArray> shown = MediaCheck::pictures(output);
        EXPECT_EQ(shown, sourcePictures.mid(first, end - first))
            << "shows " << MediaCheck::describe(shown, sourcePictures);

        const VideoInfo reopened = AsyncTest::run(m_videoService.videoInfo(output));
        const QList<double> outputTimes = MediaCheck::pictureTimes(output);
        ASSERT_EQ(outputTimes.size(), end - first);
        const int middle = (end - first) / 2;
        const StreamOutcome again =
            cut(output, {outputTimes.at(middle)}, reopened.duration, directory + QStringLiteral("-%1").arg(i));
        ASSERT_FALSE(again.error) << again.error->message().toStdString();
        ASSERT_TRUE(again.completed());
        const QStringList parts = again.completed()->outputFiles;
        ASSERT_EQ(parts.size(), 2);
        EXPECT_TRUE(parts.at(0).endsWith(source.outputExtension)) << parts.at(0).toStdString();
        EXPECT_EQ(MediaCheck::pictures(parts.at(0)), sourcePictures.mid(first, middle));
        EXPECT_EQ(MediaCheck::pictures(parts.at(1)), sourcePictures.mid(first + middle, end - first - middle));
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, CutServiceContainersTest, ::testing::ValuesIn(sources()),
                         [](const ::testing::TestParamInfo<Source> &info) { return std::string(info.param.name); });

// A run that ffmpeg refuses says why in ffmpeg's words, not by its exit
// status alone.
TEST(CutServiceFailureTest, AFailedRunCarriesFfmpegsLastErrorLine)
{
    const InEnglish english;
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString source = copyClip(silentClip(), directory.path(), QStringLiteral("clip.mp4"));
    ASSERT_FALSE(source.isEmpty());
    VideoService videoService{systemTools()};
    MetadataService metadataService{systemTools()};
    FFmpegRunner runner{systemTools()};
    CutService service{runner, videoService, metadataService, noHardware()};
    SegmentExportSettings settings = masterSettings();
    settings.extraParams = {QStringLiteral("-no_such_option"), QStringLiteral("1")};
    SegmentProperties properties(0);
    properties.exportSettings = settings;
    const StreamOutcome outcome = AsyncTest::run(drain(service.cutVideo(
        source, {{CutSegment{0, 0, 1, 1}, properties}}, QString(), {{0, directory.filePath("out")}}, true)));
    QStringList failures;
    if (outcome.error)
        failures.append(outcome.error->message());
    if (outcome.completed()) {
        for (const ExportResult::FailedOutput &failed : outcome.completed()->failedOutputs)
            failures.append(failed.message);
    }
    ASSERT_EQ(failures.size(), 1);
    // ffmpeg 5.1's last words on an option it does not know.
    EXPECT_TRUE(failures.first().contains(QStringLiteral("Option not found"))) << failures.first().toStdString();
}
