#include "Services/MovIndexCache.h"

#include "Foundation/FileStamp.h"
#include "Services/MovBoxes.h"
#include "Services/MovSampleTable.h"
#include "Services/Video/MovVideoTrack.h"
#include "Services/Video/VideoFrameService.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/MediaCheck.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <latch>
#include <limits>
#include <thread>

// An MP4's index is read from the disk once for each state of the file,
// however many of the readers on the way to showing it ask for it, and
// again whenever the file is written again.
namespace {

using MediaToolTestSupport::systemTools;

// A clip of `seconds` at 25 fps, H.264 without B-frames: its times are the
// run of its one "stts" entry.
bool makeClip(const QString &path, double seconds)
{
    return TestMedia::ffmpeg({"-f", "lavfi", "-i",
                              QStringLiteral("testsrc2=size=160x90:rate=25:duration=%1").arg(seconds), "-c:v",
                              "libx264", "-bf", "0", "-g", "25", "-pix_fmt", "yuv420p", path});
}

// The frames the open path reads of the file as it stands now.
QList<double> openedFrames(const QString &path)
{
    VideoService probe(systemTools());
    const VideoInfo info = AsyncTest::run(probe.videoInfo(path));
    VideoFrameService service(systemTools());
    const VideoFrameService::Frames frames = AsyncTest::run(service.frames(path, info));
    return frames.index ? frames.index->times() : QList<double>{};
}

// The same read fresh from the file, past any index kept.
QList<double> freshFrames(const QString &path)
{
    VideoService probe(systemTools());
    const VideoInfo info = AsyncTest::run(probe.videoInfo(path));
    const std::optional<MovVideoTrack> track = MovVideoTrack::open(path, info.playerClockStart);
    return track ? track->frameIndex().times() : QList<double>{};
}

class MovIndexCacheTest : public ::testing::Test
{
protected:
    // Every file of a test is long settled, unless the test says otherwise.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        MovIndexCache::setClock([] { return std::numeric_limits<qint64>::max() / 2; });
    }
    void TearDown() override { MovIndexCache::setClock({}); }

    QString pathOf(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

TEST_F(MovIndexCacheTest, OpeningAVideoReadsItsIndexOnce)
{
    const QString path = pathOf("clip.mp4");
    ASSERT_TRUE(makeClip(path, 2));
    const quint64 before = MovBoxes::moviesRead();
    const quint64 walked = MovSampleTable::walks();

    // The open check, then the frame list, as the video store asks for them.
    VideoService probe(systemTools());
    const VideoInfo info = AsyncTest::run(probe.videoInfo(path));
    VideoFrameService service(systemTools());
    const VideoFrameService::Frames frames = AsyncTest::run(service.frames(path, info));
    ASSERT_TRUE(frames.index);
    ASSERT_TRUE(frames.track);
    EXPECT_EQ(frames.index->size(), MediaCheck::pictureTimes(path).size());
    EXPECT_EQ(MovBoxes::moviesRead() - before, 1u);
    EXPECT_EQ(MovSampleTable::walks() - walked, 1u);
}

TEST_F(MovIndexCacheTest, AFileWrittenAgainIsReadAgain)
{
    struct Case {
        const char *what;
        bool renamed; // a file renamed over it (another inode, the same size), else written over in place
    };
    const Case cases[] = {{"written over in place", false}, {"renamed over", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = pathOf(c.renamed ? "renamed.mp4" : "rewritten.mp4");
        ASSERT_TRUE(makeClip(path, 2));
        const QList<double> first = openedFrames(path);
        ASSERT_EQ(first.size(), 50);
        // Kept: asked again, it is not read again.
        const quint64 kept = MovBoxes::moviesRead();
        ASSERT_EQ(openedFrames(path), first);
        ASSERT_EQ(MovBoxes::moviesRead(), kept);

        const FileStamp was = FileStamp::of(path);
        if (c.renamed) {
            // Each frame lasts twice as long: the same bytes but four of them.
            const QString other = pathOf("renamed-next.mp4");
            ASSERT_TRUE(QFile::copy(path, other));
            ASSERT_TRUE(TestMedia::overwriteInIndex(other, "stts", 12, 1024));
            ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        } else {
            const QString other = pathOf("rewritten-next.mp4");
            ASSERT_TRUE(makeClip(other, 3));
            QFile source(other);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            QFile target(path);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(target.write(source.readAll()), source.size());
        }
        const FileStamp now = FileStamp::of(path);
        ASSERT_EQ(now.inode != was.inode, c.renamed);
        ASSERT_EQ(now.size == was.size, c.renamed);

        const QList<double> after = openedFrames(path);
        EXPECT_NE(after, first);
        EXPECT_EQ(after, freshFrames(path));
        EXPECT_EQ(after.size(), MediaCheck::pictureTimes(path).size());
        EXPECT_GT(MovBoxes::moviesRead(), kept);
    }
}

TEST_F(MovIndexCacheTest, AnIndexReadJustAfterAChangeIsNotKept)
{
    const QString path = pathOf("fresh.mp4");
    ASSERT_TRUE(makeClip(path, 1));
    const FileStamp stamp = FileStamp::of(path);
    const qint64 changed = stamp.changedNs;
    struct Case {
        const char *what;
        qint64 since; // from the file's last change to the read
        quint64 reads;
    };
    const Case cases[] = {{"in the same moment", 0, 2},
                          {"within the times' grain", MovIndexCache::settleNs / 2, 2},
                          {"long after", 2 * MovIndexCache::settleNs, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MovIndexCache::setClock([now = changed + c.since] { return now; });
        const quint64 before = MovBoxes::moviesRead();
        const std::shared_ptr<const MovIndexCache::Index> read = MovIndexCache::read(path);
        const std::shared_ptr<const MovIndexCache::Index> again = MovIndexCache::read(path);
        ASSERT_TRUE(read);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->file.movie.moov, read->file.movie.moov);
        EXPECT_EQ(MovBoxes::moviesRead() - before, c.reads);
    }
}

TEST_F(MovIndexCacheTest, OnlyTheLastFilesAreKept)
{
    QStringList paths;
    for (int n = 0; n <= MovIndexCache::keptFiles; ++n) {
        paths.append(m_dir.filePath(QStringLiteral("clip-%1.mp4").arg(n)));
        ASSERT_TRUE(makeClip(paths.last(), 0.4 + 0.2 * n));
        ASSERT_TRUE(MovIndexCache::read(paths.last()));
    }
    const quint64 before = MovBoxes::moviesRead();
    ASSERT_TRUE(MovIndexCache::read(paths.last()));
    EXPECT_EQ(MovBoxes::moviesRead(), before);
    ASSERT_TRUE(MovIndexCache::read(paths.first()));
    EXPECT_EQ(MovBoxes::moviesRead(), before + 1);
}

TEST_F(MovIndexCacheTest, ThreadsReadingAtOnceShareOneRead)
{
    // Two threads asking for one file at the same moment: one read.
    const QString path = pathOf("shared.mp4");
    ASSERT_TRUE(makeClip(path, 2));
    const quint64 before = MovBoxes::moviesRead();
    std::latch start(2);
    std::shared_ptr<const MovIndexCache::Index> reads[2];
    {
        std::jthread first([&] {
            start.arrive_and_wait();
            reads[0] = MovIndexCache::read(path);
        });
        std::jthread second([&] {
            start.arrive_and_wait();
            reads[1] = MovIndexCache::read(path);
        });
    }
    ASSERT_TRUE(reads[0]);
    EXPECT_EQ(reads[0].get(), reads[1].get());
    EXPECT_EQ(MovBoxes::moviesRead() - before, 1u);
    ASSERT_TRUE(reads[0]->video);
    EXPECT_EQ(reads[0]->video->track.samples.size(), 50);

    // More files than are kept, asked for over and over from two threads:
    // each answer is its own file's.
    QStringList paths;
    QList<qint64> sizes;
    for (int n = 0; n < MovIndexCache::keptFiles + 2; ++n) {
        paths.append(m_dir.filePath(QStringLiteral("turn-%1.mp4").arg(n)));
        ASSERT_TRUE(makeClip(paths.last(), 0.4 + 0.2 * n));
        sizes.append(QFile(paths.last()).size());
    }
    const auto readAll = [&](int offset) {
        for (int round = 0; round < 20; ++round) {
            for (qsizetype n = 0; n < paths.size(); ++n) {
                const qsizetype at = (n + offset) % paths.size();
                const std::shared_ptr<const MovIndexCache::Index> index = MovIndexCache::read(paths.at(at));
                EXPECT_TRUE(index && index->file.fileSize == sizes.at(at));
                EXPECT_TRUE(index && index->video && index->video->track.samples.size() == 10 + 5 * at);
            }
        }
    };
    std::jthread other(readAll, 1);
    readAll(0);
}

} // namespace
