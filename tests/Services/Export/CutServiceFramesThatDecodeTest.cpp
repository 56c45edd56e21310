#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/OddMedia.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <ostream>

using namespace CutServiceTestSupport;
using MediaCheck::describe;
using MediaCheck::pictures;

// Stream copies of sources whose pictures and index disagree, counted by the
// pictures that decode: MPEG program streams whose pictures often carry no
// time, a copy of one cut again, and a MOV whose index lists a last frame
// that was never written whole. Each segment is kept and holds exactly the
// source's pictures between its cuts (framemd5 against ffmpeg's decoding of
// the source).
namespace {

struct Source {
    const char *name;
    const char *extension;
    std::function<bool(const QString &)> make;
    // The cuts, as numbers of the pictures that decode (the last one the end).
    QList<int> cuts;
};

void PrintTo(const Source &source, std::ostream *out)
{
    *out << source.name;
}

QTemporaryDir &workDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

class CutServiceFramesThatDecodeTest : public ::testing::TestWithParam<Source>
{
protected:
    // Each segment between `cuts` (picture numbers of `source`) into a folder
    // of its own; the outputs, one per segment, or none (and a failure).
    QStringList cut(const QString &source, const QList<int> &cuts, const QString &folder)
    {
        const VideoInfo info = AsyncTest::run(m_videoService.videoInfo(source));
        const VideoFrameService::Frames frames = AsyncTest::run(m_videoService.frames().frames(source, info));
        if (!frames.index) {
            ADD_FAILURE() << "no frame index of " << source.toStdString();
            return {};
        }
        QList<CutService::Segment> segments;
        QMap<qint64, QString> directories;
        for (int i = 0; i + 1 < cuts.size(); ++i) {
            const double start = frames.index->timeOf(cuts.at(i));
            const double end = i + 2 < cuts.size() ? frames.index->timeOf(cuts.at(i + 1)) : info.duration;
            segments.append({CutSegment{i, start, end, end - start}, SegmentProperties(i)});
            directories.insert(i, workDirectory().filePath(folder));
        }
        const StreamOutcome outcome =
            AsyncTest::run(drain(m_service.cutVideo(source, segments, QString(), directories, true)));
        if (outcome.error) {
            ADD_FAILURE() << outcome.error->message().toStdString();
            return {};
        }
        if (!outcome.completed() || outcome.completed()->outputFiles.size() != segments.size()) {
            ADD_FAILURE() << "not every segment was written";
            return {};
        }
        return outcome.completed()->outputFiles;
    }

    // The frame index of `path` holds every picture ffmpeg decodes, and a
    // step from each reaches the next.
    void expectEveryPictureIndexed(const QString &path)
    {
        const VideoInfo info = AsyncTest::run(m_videoService.videoInfo(path));
        const VideoFrameService::Frames frames = AsyncTest::run(m_videoService.frames().frames(path, info));
        ASSERT_TRUE(frames.index);
        qsizetype reached = 1;
        for (std::optional<double> at = frames.index->timeOf(0); (at = frames.index->nextAfter(*at));)
            ++reached;
        EXPECT_EQ(reached, pictures(path).size()) << path.toStdString();
    }

    static void expectSegments(const QStringList &outputs, const QList<int> &cuts, const QList<QByteArray> &source,
                               const char *name)
    {
        for (int i = 0; i < outputs.size(); ++i) {
            const int first = cuts.at(i);
            const int end = cuts.at(i + 1);
            const QList<QByteArray> shown = pictures(outputs.at(i));
            EXPECT_EQ(shown, source.mid(first, end - first))
                << name << " segment " << i << " should show source frames " << first << "-" << end - 1
                << ", shows " << describe(shown, source);
        }
    }

    VideoService m_videoService{systemTools()};
    MetadataService m_metadataService{systemTools()};
    FFmpegRunner m_runner{systemTools()};
    CutService m_service{m_runner, m_videoService, m_metadataService, noHardware()};
};

} // namespace

TEST_P(CutServiceFramesThatDecodeTest, EachSegmentIsKeptAndHoldsTheSourcePicturesBetweenItsCuts)
{
    const Source &clip = GetParam();
    const QString source = workDirectory().filePath(QStringLiteral("%1.%2").arg(clip.name, clip.extension));
    ASSERT_TRUE(clip.make(source));
    const QList<QByteArray> sourcePictures = pictures(source);
    ASSERT_EQ(sourcePictures.size(), clip.cuts.last()) << "the clip does not decode as many pictures as its cuts say";
    expectEveryPictureIndexed(source);

    const QStringList outputs = cut(source, clip.cuts, QString::fromLatin1(clip.name) + "-out");
    ASSERT_EQ(outputs.size(), clip.cuts.size() - 1);
    expectSegments(outputs, clip.cuts, sourcePictures, clip.name);

    // The middle output, opened and cut again: every one of its pictures is
    // reached, and its segments are kept and hold them.
    const QString middle = outputs.at(1);
    const QList<QByteArray> middlePictures = pictures(middle);
    ASSERT_GT(middlePictures.size(), 6);
    expectEveryPictureIndexed(middle);
    const QList<int> again{0, int(middlePictures.size()) / 2, int(middlePictures.size())};
    const QStringList recut = cut(middle, again, QString::fromLatin1(clip.name) + "-again");
    ASSERT_EQ(recut.size(), 2);
    expectSegments(recut, again, middlePictures, clip.name);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CutServiceFramesThatDecodeTest,
    ::testing::Values(
        // 75 pictures, ten or more without a time: cuts on and off keyframes (every 12).
        Source{"dvd_program_stream", "vob", OddMedia::dvdProgramStream, {0, 17, 29, 48, 75}},
        Source{"svcd_program_stream", "mpg", OddMedia::svcdProgramStream, {0, 16, 30, 51, 75}},
        // The index lists 51 frames, 50 decode: the last segment is frames 30-49.
        Source{"mov_last_frame_cut_off", "mov", OddMedia::movWithLastFrameCutOff, {0, 10, 30, 50}},
        // The track's duration ends before its last picture: the last segment still holds it.
        Source{"vfr_mov_ending_before_last_frame", "mov", OddMedia::variableRateMovEndingBeforeItsLastFrame,
               {0, 17, 47, 90}}),
    [](const ::testing::TestParamInfo<Source> &info) { return std::string(info.param.name); });
