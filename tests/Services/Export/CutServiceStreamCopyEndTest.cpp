#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

using namespace CutServiceTestSupport;
using MediaCheck::describe;
using MediaCheck::pictures;
using MediaCheck::pictureTimes;

// Stream-copied segments, as a player that honours edit lists shows them, hold
// exactly the source's pictures between their cuts: compared frame by frame
// (framemd5) with the source, for encoders with B-frames and pyramids, files
// whose clock does not start at 0, and cuts on and off keyframes. A whole run
// of each clip, so its segments also play back to back without a repeated or
// skipped frame. Each clip is a test of its own, so ctest runs them side by side.
namespace {

// A tiny clip: 160x90, 4 s, a keyframe every second or two and no scene cuts,
// so that the cuts below fall on and off keyframes as their comments say.
struct Clip {
    const char *name;
    QString rate; // as lavfi takes it
    QStringList encode;
    QString extension;
    // Made by cutting the encoded clip by stream copy from this time, as cut
    // files are: its first frames lie before 0 and its edit list hides them.
    double copiedFrom = 0;
    // The cuts, as frame numbers of the clip as it plays (the last one its end).
    QList<int> cuts;
};

// Named in test names and failures by its name, not its bytes.
void PrintTo(const Clip &clip, std::ostream *out)
{
    *out << clip.name;
}

const QStringList h264{"-c:v", "libx264", "-x264-params", "bframes=3:b-pyramid=normal", "-sc_threshold", "0"};

QStringList gop(int frames)
{
    return {"-g", QString::number(frames), "-keyint_min", QString::number(frames)};
}

QList<Clip> clips()
{
    return {
        // Keyframes at 0, 30, 60, 90: ends inside a group, on a keyframe, inside again.
        {"h264-pyramid-30", "30", h264 + gop(30), "mp4", 0, {0, 45, 60, 97, 120}},
        {"h264-pyramid-29.97", "30000/1001", h264 + gop(30), "mp4", 0, {0, 30, 50, 120}},
        // Keyframes at 0 and 50.
        {"h264-pyramid-25", "25", h264 + gop(50), "mp4", 0, {0, 37, 50, 73, 100}},
        {"hevc-30", "30",
         {"-c:v", "libx265", "-x265-params", "keyint=30:min-keyint=30:scenecut=0:bframes=4:b-pyramid=1:log-level=error"},
         "mp4", 0, {0, 44, 60, 103, 120}},
        // The file's clock starts at 2 s: the timeline starts with its first frame.
        {"h264-offset-30", "30", h264 + gop(30) + QStringList{"-output_ts_offset", "2"}, "mp4", 0, {0, 35, 60, 119, 120}},
        // Copied from 1.1 s: 33 frames before 0 are hidden by its edit list; keyframes at -33, -3, 27, 57.
        {"h264-negative-30", "30", h264 + gop(30), "mp4", 1.1, {0, 20, 27, 50, 87}},
        // MPEG-TS starts at about 1.4 s and has no index to seek by.
        {"h264-ts-30", "30", h264 + gop(30), "ts", 0, {0, 40, 60, 100, 120}},
    };
}

QTemporaryDir &workDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

QString makeClip(const Clip &clip)
{
    const QString encoded = workDirectory().filePath(QString::fromLatin1(clip.name) + "-encoded." + clip.extension);
    const QString path = workDirectory().filePath(QString::fromLatin1(clip.name) + "." + clip.extension);
    const bool made = TestMedia::ffmpeg(
        QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=" + clip.rate + ":duration=4"} + clip.encode
        + QStringList{"-pix_fmt", "yuv420p", clip.copiedFrom > 0 ? encoded : path});
    if (!made)
        return {};
    if (clip.copiedFrom > 0
        && !TestMedia::ffmpeg({"-ss", QString::number(clip.copiedFrom), "-i", encoded, "-c", "copy", path}))
        return {};
    return path;
}

class CutServiceStreamCopyEndTest : public ::testing::TestWithParam<Clip>
{
protected:
    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    FFmpegRunner m_runner{systemTools()};
    CutService m_service{m_runner, m_videoService, m_metadataService, noHardware()};
};

} // namespace

TEST_P(CutServiceStreamCopyEndTest, EachSegmentHoldsExactlyTheSourcePicturesBetweenItsCuts)
{
    const Clip &clip = GetParam();
    const QString source = makeClip(clip);
    ASSERT_FALSE(source.isEmpty());
    const QList<QByteArray> sourcePictures = pictures(source);
    const QList<double> times = pictureTimes(source);
    ASSERT_EQ(times.size(), sourcePictures.size());
    ASSERT_EQ(sourcePictures.size(), clip.cuts.last()) << "the clip is not as long as its cuts say";
    // The timeline starts at the first picture and lasts as long as the clip.
    const VideoInfo info = AsyncTest::run(m_videoService.videoInfo(source));
    EXPECT_NEAR(times.first(), 0, 1e-6);
    EXPECT_NEAR(info.duration, times.last() + (times.last() - times.at(times.size() - 2)), 0.002);

    // Each cut where the user would make it: on the picture's time.
    QList<CutService::Segment> segments;
    QMap<qint64, QString> directories;
    const QString directory = workDirectory().filePath(QString::fromLatin1(clip.name) + "-out");
    for (int i = 0; i + 1 < clip.cuts.size(); ++i) {
        const double start = times.at(clip.cuts.at(i));
        const double end = i + 2 < clip.cuts.size() ? times.at(clip.cuts.at(i + 1)) : info.duration;
        segments.append({CutSegment{i, start, end, end - start}, SegmentProperties(i)});
        directories.insert(i, directory);
    }
    const StreamOutcome outcome =
        AsyncTest::run(drain(m_service.cutVideo(source, segments, QString(), directories, true)));
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.completed());
    const QStringList outputs = outcome.completed()->outputFiles;
    ASSERT_EQ(outputs.size(), segments.size());

    for (int i = 0; i < outputs.size(); ++i) {
        const int first = clip.cuts.at(i);
        const int end = clip.cuts.at(i + 1);
        const QList<QByteArray> shown = pictures(outputs.at(i));
        EXPECT_EQ(shown, sourcePictures.mid(first, end - first))
            << clip.name << " segment " << i << " should show source frames " << first << "-" << end - 1
            << ", shows " << describe(shown, sourcePictures);
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, CutServiceStreamCopyEndTest, ::testing::ValuesIn(clips()),
                         [](const ::testing::TestParamInfo<Clip> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char('-'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
                             return name.toStdString();
                         });
