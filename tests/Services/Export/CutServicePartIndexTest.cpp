#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/MetadataService.h"
#include "Services/Video/VideoService.h"

#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/MediaCheck.h"
#include "support/MediaToolTestSupport.h"
#include "support/OddMedia.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

using namespace CutServiceTestSupport;
using MediaCheck::describe;
using MediaCheck::pictures;

// The first export of a long Matroska or MPEG-TS file, asked before the file
// has been read whole: its index is read around the segment only (an ffprobe
// that refuses to list the packets of the whole file stands for a read that
// has not finished), and the copy holds exactly the source's pictures of the
// segment (framemd5 against ffmpeg's decoding of the source), also where the
// clock jumps back inside it.
namespace {

struct Source {
    const char *name;
    const char *extension;
    std::function<bool(const QString &)> make;
    // The segment, as numbers of the source's pictures (the end one not in it).
    int first;
    int end;
};

void PrintTo(const Source &source, std::ostream *out)
{
    *out << source.name;
}

class CutServicePartIndexTest : public ::testing::TestWithParam<Source>
{
};

} // namespace

TEST_P(CutServicePartIndexTest, TheFirstExportHoldsTheSegmentsPicturesWithoutAWholeRead)
{
    const Source &clip = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("%1.%2").arg(clip.name, clip.extension));
    ASSERT_TRUE(clip.make(source));
    // Where the source's pictures stand, read whole from a copy elsewhere
    // (whose index is kept in its own data folder).
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QFileInfo(source).fileName());
    ASSERT_TRUE(QFile::copy(source, copy));
    VideoService reader(systemTools());
    const std::shared_ptr<const VideoFrameIndex> whole =
        AsyncTest::run(reader.frames().frames(copy, AsyncTest::run(reader.videoInfo(copy)))).index;
    ASSERT_TRUE(whole);
    const QList<QByteArray> sourcePictures = pictures(source);
    ASSERT_GE(sourcePictures.size(), whole->size());

    VideoService videoService(MediaToolTestSupport::wholeReadsRefused(dir.path()));
    MetadataService metadataService(systemTools());
    FFmpegRunner runner(systemTools());
    CutService service(runner, videoService, metadataService, noHardware());
    const double start = whole->timeOf(clip.first);
    // Past where the clock jumps back: 3 s after the last frame before it.
    const double end = clip.end < whole->size() ? whole->timeOf(clip.end) : whole->lastFrame() + 3;
    const StreamOutcome outcome = AsyncTest::run(drain(service.cutSingleSegment(
        source, start, end, masterSettings(), std::nullopt, std::nullopt, QStringLiteral("part"), dir.filePath("out"),
        false, 1)));
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.completed());
    ASSERT_EQ(outcome.completed()->outputFiles.size(), 1);
    // Up to the segment's end, or to where the clock jumps back.
    const qsizetype shownEnd = std::min<qsizetype>(clip.end, whole->size());
    const QList<QByteArray> expected = sourcePictures.mid(clip.first, shownEnd - clip.first);
    const QList<QByteArray> shown = pictures(outcome.completed()->outputFiles.first());
    EXPECT_EQ(shown, expected) << "should show source frames " << clip.first << "-" << shownEnd - 1 << ", shows "
                               << describe(shown, sourcePictures);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CutServicePartIndexTest,
    ::testing::Values(Source{"matroska", "mkv", [](const QString &p) { return TestMedia::makeLongClip(p, 150); }, 703, 757},
                      Source{"transport_stream", "ts", [](const QString &p) { return TestMedia::makeLongClip(p, 150); },
                             703, 757},
                      // The first recording's last 3 s, and what would follow them.
                      Source{"transport_stream_jumping_back", "ts", OddMedia::lateJumpingTransportStream, 970, 1030}),
    [](const ::testing::TestParamInfo<Source> &info) { return std::string(info.param.name); });
