#include "Services/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Metadata/MetadataService.h"
#include "Services/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

using namespace CutServiceTestSupport;

namespace {

// An 8 s 256x144 clip with a keyframe every `keyint` frames and no scene cuts,
// so that the keyframes are where the cases below expect them.
struct Clip {
    const char *name;
    QString rate; // as lavfi takes it
    double frameDuration;
    QStringList videoCodec;
    double firstTimestamp = 0; // where the file's clock starts
};

const Clip h264BFrames30{"h264-b-30", "30", 1.0 / 30,
                         {"-c:v", "libx264", "-g", "30", "-keyint_min", "30", "-sc_threshold", "0"}};
const Clip h264BFrames2997{"h264-b-2997", "30000/1001", 1001.0 / 30000,
                           {"-c:v", "libx264", "-g", "30", "-keyint_min", "30", "-sc_threshold", "0"}};
const Clip h264NoBFrames25{"h264-p-25", "25", 1.0 / 25,
                           {"-c:v", "libx264", "-bf", "0", "-g", "25", "-keyint_min", "25", "-sc_threshold", "0"}};
const Clip hevc25{"hevc-25", "25", 1.0 / 25,
                  {"-c:v", "libx265", "-x265-params", "keyint=25:min-keyint=25:scenecut=0:log-level=error"}};
// Without sound, so that the file's clock starts exactly with the first frame.
const Clip h264BFrames30Late{"h264-b-30-late", "30", 1.0 / 30,
                             {"-c:v", "libx264", "-g", "30", "-keyint_min", "30", "-sc_threshold", "0", "-an",
                              "-output_ts_offset", "2"},
                             2.0};

QString clipPath(const Clip &clip)
{
    static QTemporaryDir directory;
    static QMap<QString, QString> made;
    const QString name = QString::fromLatin1(clip.name);
    if (!made.contains(name)) {
        const QString path = directory.filePath(name + QStringLiteral(".mp4"));
        const bool ok = TestMedia::ffmpeg(
            QStringList{"-f", "lavfi", "-i", "testsrc2=size=256x144:rate=" + clip.rate + ":duration=8", "-f", "lavfi",
                        "-i", "sine=frequency=440:sample_rate=48000:duration=8"}
                + clip.videoCodec + QStringList{"-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path},
            300000);
        made.insert(name, ok ? path : QString());
    }
    return made.value(name);
}

QByteArray toolOutput(const QString &program, const QStringList &arguments, bool standardError = false)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    return standardError ? process.readAllStandardError() : process.readAllStandardOutput();
}

QList<QList<double>> csvRows(const QByteArray &text)
{
    QList<QList<double>> rows;
    for (const QByteArray &line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QList<double> row;
        for (const QByteArray &field : line.trimmed().split(','))
            row.append(field.toDouble());
        rows.append(row);
    }
    return rows;
}

// The source frame (by number) shown at `seconds`.
qint64 frameAt(double seconds, const Clip &clip)
{
    return std::llround(seconds / clip.frameDuration);
}

bool beforeEnd(double seconds, double end)
{
    return seconds < end - 1e-6;
}

// How many frames shown at or after `end` a stream copy must keep: those
// decoded before the last frame shown before the end (it may refer to them).
int neededReferences(const Clip &clip, double end)
{
    static QMap<QString, QList<QList<double>>> read; // each clip's packets, in decoding order
    const QString source = clipPath(clip);
    if (!read.contains(source)) {
        read.insert(source, csvRows(toolOutput("ffprobe", {"-v", "error", "-select_streams", "V:0", "-show_entries",
                                                           "packet=pts_time", "-of", "csv=p=0", source})));
    }
    const QList<QList<double>> &packets = read[source];
    const double endTime = end + clip.firstTimestamp;
    qsizetype last = -1;
    for (qsizetype i = 0; i < packets.size(); ++i) {
        if (beforeEnd(packets.at(i).value(0), endTime))
            last = i;
    }
    int needed = 0;
    for (qsizetype i = 0; i < last; ++i)
        needed += beforeEnd(packets.at(i).value(0), endTime) ? 0 : 1;
    return needed;
}

// What a player shows of an output of [start, end): the file's edit list
// starts it at `start`, so output time t is source time start + t.
struct Shown {
    int framesCounted = 0; // ffprobe -count_frames
    int atOrAfterEnd = 0;
    int missingBeforeEnd = 0;
    QString decodeErrors;
};

Shown measure(const QString &output, const Clip &clip, double start, double end)
{
    Shown shown;
    shown.framesCounted =
        toolOutput("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "V:0", "-show_entries",
                               "stream=nb_read_frames", "-of", "csv=p=0", output})
            .trimmed()
            .toInt();
    QSet<qint64> frames;
    for (const QList<double> &row :
         csvRows(toolOutput("ffprobe", {"-v", "error", "-select_streams", "V:0", "-show_entries", "frame=pts_time",
                                        "-of", "csv=p=0", output}))) {
        const qint64 frame = frameAt(start + row.value(0), clip);
        frames.insert(frame);
        shown.atOrAfterEnd += beforeEnd(frame * clip.frameDuration, end) ? 0 : 1;
    }
    for (qint64 frame = frameAt(start, clip); beforeEnd(frame * clip.frameDuration, end); ++frame)
        shown.missingBeforeEnd += frames.contains(frame) ? 0 : 1;
    shown.decodeErrors = QString::fromUtf8(
        toolOutput("ffmpeg", {"-nostdin", "-v", "error", "-i", output, "-f", "null", "-"}, true).trimmed());
    return shown;
}

// Checks one output of [start, end) of `clip`; `what` names the case.
void expectExact(const QString &output, const Clip &clip, double start, double end, const std::string &what)
{
    const Shown shown = measure(output, clip, start, end);
    const int needed = neededReferences(clip, end);
    qint64 inRange = 0;
    for (qint64 frame = frameAt(start, clip); beforeEnd(frame * clip.frameDuration, end); ++frame)
        ++inRange;
    EXPECT_EQ(shown.atOrAfterEnd, needed) << what;
    EXPECT_EQ(shown.missingBeforeEnd, 0) << what;
    EXPECT_EQ(shown.decodeErrors, QString()) << what;
    EXPECT_EQ(shown.framesCounted, inRange + needed) << what;
}

class CutServiceStreamCopyEndTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    FFmpegRunner m_runner{systemTools()};
    CutService m_service{m_runner, m_videoService, m_metadataService, noHardware()};
};

} // namespace

TEST_F(CutServiceStreamCopyEndTest, ACopyShowsItsSegmentAndOnlyTheReferencesItsLastFramesNeed)
{
    struct Case {
        const Clip *clip;
        double startFrame;
        double endFrame;
    };
    // Frames are counted from 0; keyframes at multiples of the clip's keyint.
    const QList<Case> cases{
        {&h264BFrames30, 60, 150},   // on keyframes: 2 s to 5 s
        {&h264BFrames30, 60, 140},   // ends inside a group of pictures
        {&h264BFrames30, 75, 150},   // starts inside one
        {&h264BFrames30, 60, 140.5}, // ends between two frames
        {&h264BFrames2997, 30, 120}, // on keyframes
        {&h264BFrames2997, 30, 100},
        {&h264NoBFrames25, 50, 125}, // on keyframes
        {&h264NoBFrames25, 50, 110},
        {&hevc25, 50, 125}, // on keyframes (open groups of pictures)
        {&hevc25, 50, 110},
        {&h264BFrames30Late, 60, 150}, // segment times count from the file's first timestamp
        {&h264BFrames30Late, 60, 140},
    };
    for (const Case &c : cases) {
        const Clip &clip = *c.clip;
        const QString source = clipPath(clip);
        ASSERT_FALSE(source.isEmpty()) << clip.name;
        const double start = c.startFrame * clip.frameDuration;
        const double end = c.endFrame * clip.frameDuration;
        const std::string what = std::string(clip.name) + " " + std::to_string(c.startFrame) + "-"
            + std::to_string(c.endFrame);
        const QString directory = m_dir.filePath(QString::fromStdString(what));
        const StreamOutcome outcome = AsyncTest::run(drain(m_service.cutSingleSegment(
            source, start, end, masterSettings(), std::nullopt, std::nullopt, QStringLiteral("cut"), directory, true,
            0)));
        ASSERT_FALSE(outcome.error) << what << ": " << outcome.error->message().toStdString();
        ASSERT_TRUE(outcome.completed()) << what;
        expectExact(outcome.completed()->outputFiles.first(), clip, start, end, what);
    }
}

TEST_F(CutServiceStreamCopyEndTest, SegmentsOfAWholeRunPlayBackToBackWithoutRepeatsOrJumps)
{
    const Clip &clip = h264BFrames30;
    const QString source = clipPath(clip);
    ASSERT_FALSE(source.isEmpty());
    // Inside a group of pictures, on a keyframe, at the end of the clip.
    const QList<double> cuts{0, 75 * clip.frameDuration, 150 * clip.frameDuration, 8.0};
    QList<CutService::Segment> segments;
    QMap<qint64, QString> directories;
    for (int i = 0; i + 1 < cuts.size(); ++i) {
        segments.append({CutSegment{i, cuts.at(i), cuts.at(i + 1), cuts.at(i + 1) - cuts.at(i)}, SegmentProperties(i)});
        directories.insert(i, m_dir.path());
    }
    const StreamOutcome outcome =
        AsyncTest::run(drain(m_service.cutVideo(source, segments, QString(), directories, true)));
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.completed());
    const QStringList outputs = outcome.completed()->outputFiles;
    ASSERT_EQ(outputs.size(), segments.size());
    for (int i = 0; i < outputs.size(); ++i)
        expectExact(outputs.at(i), clip, cuts.at(i), cuts.at(i + 1), "segment " + std::to_string(i));
}
