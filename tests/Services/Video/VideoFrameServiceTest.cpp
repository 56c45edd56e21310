#include "Services/Video/VideoFrameService.h"

#include "Services/Video/FrameIndexCache.h"
#include "Services/Video/FrameIndexReader.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/MediaCheck.h"
#include "support/MediaToolTestSupport.h"
#include "support/OddMedia.h"
#include "support/ReadOnlyDisk.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

// The frame index of a file without one of its own (Matroska, MPEG-TS): read
// whole once and kept beside the video for as long as the file stays as it
// was, and read around an export's segments only while it is not known.
namespace {

using MediaToolTestSupport::systemTools;

QTemporaryDir &workDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

// A recording of 150 s, made once per extension.
QString longSource(const QString &extension)
{
    const QString path = workDirectory().filePath(QStringLiteral("long.") + extension);
    if (!QFileInfo::exists(path) && !TestMedia::makeLongClip(path, 150))
        return {};
    return path;
}

VideoInfo infoOf(const QString &path)
{
    VideoService service(systemTools());
    return AsyncTest::run(service.videoInfo(path));
}

std::shared_ptr<const VideoFrameIndex> wholeIndex(const ToolLocator &tools, const QString &path)
{
    VideoFrameService service(tools);
    return AsyncTest::run(service.frames(path, infoOf(path))).index;
}

// A locator whose ffprobe fails at every question: an index it gives was
// not read from the file.
ToolLocator noReads(const QString &directory)
{
    return MediaToolTestSupport::fakeProbe(directory, QStringLiteral("exit 1\n"));
}

class VideoFrameServiceTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString source = longSource(QString::fromLatin1(GetParam()));
        ASSERT_FALSE(source.isEmpty());
        m_path = m_dir.filePath(QStringLiteral("clip.") + QString::fromLatin1(GetParam()));
        ASSERT_TRUE(QFile::copy(source, m_path));
    }

    QTemporaryDir m_dir;
    QString m_path;
};

std::string nameOf(const ::testing::TestParamInfo<const char *> &info)
{
    return info.param;
}

} // namespace

TEST_P(VideoFrameServiceTest, AFileReadWholeIsNotReadAgainWhileItStaysAsItWas)
{
    const std::shared_ptr<const VideoFrameIndex> read = wholeIndex(systemTools(), m_path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 1500);
    EXPECT_TRUE(QFileInfo::exists(FrameIndexCache::path(m_path)));
    // Opened again (another run of the application): nothing is read.
    const std::shared_ptr<const VideoFrameIndex> kept = wholeIndex(noReads(m_dir.path()), m_path);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, *read);
}

// Whatever changed of the file, the index kept for it before is not taken
// for it: it is read again, and what is read is what it now holds.
TEST_P(VideoFrameServiceTest, AChangedFileIsReadAgain)
{
    const std::shared_ptr<const VideoFrameIndex> before = wholeIndex(systemTools(), m_path);
    ASSERT_TRUE(before);
    const QString other = m_dir.filePath(QStringLiteral("other.") + QString::fromLatin1(GetParam()));
    ASSERT_TRUE(TestMedia::makeLongClip(other, 12, QStringLiteral("hue=h=90")));
    const QList<std::pair<const char *, std::function<void()>>> changes{
        {"touched",
         [&] {
             QFile file(m_path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(-60),
                                          QFileDevice::FileModificationTime));
         }},
        {"written over with another recording",
         [&] {
             QFile source(other);
             ASSERT_TRUE(source.open(QIODevice::ReadOnly));
             QFile file(m_path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(source.readAll());
         }},
        {"replaced by another file of the same size and times",
         [&] {
             const QString copy = m_path + QStringLiteral(".new");
             ASSERT_TRUE(QFile::copy(m_path, copy));
             QFile file(copy);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(QFileInfo(m_path).lastModified(), QFileDevice::FileModificationTime));
             file.close();
             ASSERT_TRUE(QFile::remove(m_path));
             ASSERT_TRUE(QFile::rename(copy, m_path));
         }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wholeIndex(systemTools(), m_path));
        change();
        EXPECT_FALSE(wholeIndex(noReads(m_dir.path()), m_path)) << "an index was kept for the file as it was";
        const std::shared_ptr<const VideoFrameIndex> after = wholeIndex(systemTools(), m_path);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->size(), MediaCheck::pictures(m_path).size());
        // ... and kept for the file as it is now.
        const std::shared_ptr<const VideoFrameIndex> kept = wholeIndex(noReads(m_dir.path()), m_path);
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, *after);
    }
}

TEST_P(VideoFrameServiceTest, ADamagedKeptIndexIsIgnoredAndWrittenAgain)
{
    const std::shared_ptr<const VideoFrameIndex> read = wholeIndex(systemTools(), m_path);
    ASSERT_TRUE(read);
    const QString kept = FrameIndexCache::path(m_path);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    ASSERT_GT(whole.size(), 1000);
    QByteArray changedTime = whole;
    // A byte inside the list of times.
    changedTime[whole.size() / 2] = char(changedTime.at(whole.size() / 2) ^ 0x10);
    // The index of another file, of another length.
    const QString other = m_dir.filePath(QStringLiteral("other.") + QString::fromLatin1(GetParam()));
    ASSERT_TRUE(TestMedia::makeLongClip(other, 12));
    ASSERT_TRUE(wholeIndex(systemTools(), other));
    QFile otherKept(FrameIndexCache::path(other));
    ASSERT_TRUE(otherKept.open(QIODevice::ReadOnly));
    const QList<std::pair<const char *, QByteArray>> damages{
        {"cut short", whole.first(whole.size() / 2)},
        {"cut short by its last byte", whole.chopped(1)},
        {"a byte changed", changedTime},
        {"empty", QByteArray()},
        {"garbage", QByteArray(4096, 'x')},
        {"another file's", otherKept.readAll()},
    };
    for (const auto &[name, bytes] : damages) {
        SCOPED_TRACE(name);
        QFile damaged(kept);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(bytes);
        damaged.close();
        EXPECT_FALSE(wholeIndex(noReads(m_dir.path()), m_path));
        const std::shared_ptr<const VideoFrameIndex> again = wholeIndex(systemTools(), m_path);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *read);
        const std::shared_ptr<const VideoFrameIndex> rewritten = wholeIndex(noReads(m_dir.path()), m_path);
        ASSERT_TRUE(rewritten);
        EXPECT_EQ(*rewritten, *read);
    }
}

// Beside a video on a disk that cannot be written nothing is kept, and the
// index is there all the same.
TEST_P(VideoFrameServiceTest, AVideoWhoseFolderCannotBeWrittenHasItsIndexAllTheSame)
{
    const ReadOnlyFolder folder(m_dir.path());
    if (!folder.readOnly())
        GTEST_SKIP() << "no read-only folder here";
    const std::shared_ptr<const VideoFrameIndex> read = wholeIndex(systemTools(), m_path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 1500);
    EXPECT_FALSE(QFileInfo::exists(FrameIndexCache::path(m_path)));
}

// An export asks for the frames around its segments before the file has
// been read whole: they are read around each segment only, and are those
// the whole read finds there.
TEST_P(VideoFrameServiceTest, AnExportReadsOnlyAroundItsSegments)
{
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QFileInfo(m_path).fileName());
    ASSERT_TRUE(QFile::copy(m_path, copy));
    const std::shared_ptr<const VideoFrameIndex> whole = wholeIndex(systemTools(), copy);
    ASSERT_TRUE(whole);
    const VideoInfo info = infoOf(m_path);
    // Near the start, in the middle, over two keyframes, to the end; two at once.
    const QList<QList<VideoFrameService::Span>> exports{
        {{0, 4}}, {{1.3, 6.1}}, {{70.35, 75.65}}, {{88, 103}}, {{140.2, 150}}, {{70.35, 75.65}, {20, 22}}};
    for (const QList<VideoFrameService::Span> &spans : exports) {
        SCOPED_TRACE(spans.first().start);
        VideoFrameService service(MediaToolTestSupport::wholeReadsRefused(m_dir.path()));
        const std::shared_ptr<const VideoFrameIndex> part =
            AsyncTest::run(service.framesAround(m_path, info, spans)).index;
        ASSERT_TRUE(part);
        for (const auto &[start, end] : spans) {
            EXPECT_EQ(part->count(start, end), whole->count(start, end));
            for (qsizetype frame = whole->frameAt(start); frame < whole->frameAt(end); ++frame)
                EXPECT_EQ(part->timeOf(part->frameAt(whole->timeOf(frame))), whole->timeOf(frame))
                    << "frame " << frame;
            EXPECT_EQ(part->keyframeAtOrBefore(start), whole->keyframeAtOrBefore(start));
        }
        EXPECT_FALSE(part->jump());
        EXPECT_FALSE(QFileInfo::exists(FrameIndexCache::path(m_path))) << "the index of a part was kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFrameServiceTest, ::testing::Values("mkv", "ts"), nameOf);

// A segment over the place where the clock jumps back: the part read around
// it finds the jump where the whole read does, and only the frames before it.
TEST(VideoFrameServiceParts, AJumpBackInsideASegmentEndsItsFramesWhereTheWholeReadEndsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("joined.ts"));
    ASSERT_TRUE(OddMedia::lateJumpingTransportStream(path));
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("joined.ts"));
    ASSERT_TRUE(QFile::copy(path, copy));
    const std::shared_ptr<const VideoFrameIndex> whole = wholeIndex(systemTools(), copy);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(whole->jump());
    ASSERT_EQ(whole->size(), 1000);

    VideoFrameService service(MediaToolTestSupport::wholeReadsRefused(dir.path()));
    const std::shared_ptr<const VideoFrameIndex> part =
        AsyncTest::run(service.framesAround(path, infoOf(path), {{95, 105}})).index;
    ASSERT_TRUE(part);
    ASSERT_TRUE(part->jump());
    EXPECT_EQ(part->jump()->at, whole->jump()->at);
    EXPECT_EQ(part->jump()->bytePosition, whole->jump()->bytePosition);
    EXPECT_EQ(part->lastFrame(), whole->lastFrame());
    EXPECT_EQ(part->count(95, 105), whole->count(95, 105));
}
