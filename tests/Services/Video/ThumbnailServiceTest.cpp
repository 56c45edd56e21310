/*
 * Runs a thumbnail service against real ffmpeg and checks the pictures it returns, what it caches
 * and how often it starts the tool. Where runs matter, ffmpeg is wrapped in a script that appends
 * a line to a log, and the test counts those lines. The source clips are made once for the suite,
 * while each test has its own directory and log. A test names a source, waits for requests through
 * the async helper, then compares the cache state and the log.
 */
#include "Services/Video/ThumbnailService.h"

#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Counts ffmpeg runs in a log file, optionally waiting first, then runs the real ffmpeg.
ToolLocator countingFFmpeg(const QString &directory, const QString &log, double delaySeconds = 0)
{
    const QString real = MediaToolTestSupport::systemTools().ffmpegURL();
    // Logged before the delay, so a test can see that a run has begun while the script is still
    // sleeping.
    QString body = QStringLiteral("echo run >> '%1'\n").arg(log);
    if (delaySeconds > 0)
        body += QStringLiteral("sleep %1\n").arg(delaySeconds);
    // exec puts ffmpeg in the shell's place, so its output and exit status are the script's own;
    // the quoted "$@" passes arguments with spaces unsplit.
    body += QStringLiteral("exec '%1' \"$@\"\n").arg(real);
    return MediaToolTestSupport::fakeFFmpeg(directory, body);
}

// A busy test machine can take far longer than a user's to decode one frame;
// the tests are about caching and generations, not the time limit.
ThumbnailService::Options patient()
{
    ThumbnailService::Options options;
    options.frameTimeout = std::chrono::minutes(3);
    return options;
}

// One newline stands for one run. Before the first run there is no log to open, which counts as 0,
// so the function can be polled from the start.
int runsIn(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

class ThumbnailServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        fixtures = new QTemporaryDir;
        clip = fixtures->filePath(QStringLiteral("clip.mp4"));
        TestMedia::makeClip(clip, 3.0);
        rotated = fixtures->filePath(QStringLiteral("rotated.mp4"));
        // A stream copy leaves the stored 320x240 pictures as they are and adds just the rotation
        // tag.
        TestMedia::ffmpeg({"-i", clip, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated});
        large = fixtures->filePath(QStringLiteral("large.mp4"));
        TestMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=4:duration=1", "-c:v", "libx264",
                           "-preset", "ultrafast", "-pix_fmt", "yuv420p", large});
    }
    static void TearDownTestSuite() { delete fixtures; }

    // A pointer, so that the directory and its clips are deleted in TearDownTestSuite and not
    // during static destruction.
    static inline QTemporaryDir *fixtures = nullptr;
    static inline QString clip;
    static inline QString rotated;
    static inline QString large;

    QTemporaryDir dir;
    // Built from dir, which therefore has to be declared first.
    QString log = dir.filePath(QStringLiteral("runs.log"));
};

// A time is cut down to its whole second, and that second is the cache key: 1.0, 1.3 and 1.99 all
// share key 1, so the three requests cost one run.
TEST_F(ThumbnailServiceTest, WholeSecondsAreMadeOnceAndCached)
{
    ThumbnailService service(countingFFmpeg(dir.path(), log), patient());
    service.updateSource(clip);

    const auto first = AsyncTest::run(service.thumbnail(1.0, 0));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->width, 320); // small sources are not enlarged
    EXPECT_EQ(first->height, 240);
    EXPECT_TRUE(service.isCached(1));
    // The cost is the picture's size in bytes at four per pixel: 320 * 240 * 4 = 307200.
    EXPECT_EQ(service.cachedCost(), 320 * 240 * 4);

    EXPECT_EQ(AsyncTest::run(service.thumbnail(1.3, 0)), first);
    EXPECT_EQ(AsyncTest::run(service.thumbnail(1.99, 0)), first);
    EXPECT_EQ(runsIn(log), 1);

    // A negative time is taken as second 0, which is not cached yet and so adds the second run.
    ASSERT_TRUE(AsyncTest::run(service.thumbnail(-3, 0)).has_value());
    EXPECT_TRUE(service.isCached(0));
    EXPECT_EQ(runsIn(log), 2);
}

TEST_F(ThumbnailServiceTest, RotationIsAppliedPerRequest)
{
    ThumbnailService service(MediaToolTestSupport::systemTools(), patient());
    service.updateSource(clip);
    const auto base = AsyncTest::run(service.thumbnail(0.2, 0));
    ASSERT_TRUE(base);

    // Quarter turns swap width and height, half and full turns keep them. Negative angles and 360
    // are included because they have to be brought into one turn first.
    const struct {
        int degrees;
        int width;
        int height;
    } cases[] = {{90, 240, 320}, {180, 320, 240}, {-90, 240, 320}, {270, 240, 320}, {360, 320, 240}};
    for (const auto &c : cases) {
        const auto image = AsyncTest::run(service.thumbnail(0.2, c.degrees));
        ASSERT_TRUE(image) << c.degrees;
        EXPECT_EQ(image->width, c.width) << c.degrees;
        EXPECT_EQ(image->height, c.height) << c.degrees;
    }
    EXPECT_EQ(AsyncTest::run(service.thumbnail(0.2, -90)), base->rotatedClockwise(270));
    EXPECT_EQ(AsyncTest::run(service.thumbnail(0.2, 360)), base);
}

TEST_F(ThumbnailServiceTest, FitsIntoTheBoxAndAppliesTheFilesRotation)
{
    ThumbnailService service(MediaToolTestSupport::systemTools(), patient());
    service.updateSource(large);
    // 1920x1080 is shrunk by three to 640x360, keeping its shape.
    const auto wide = AsyncTest::run(service.thumbnail(0.0, 0));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 640);
    EXPECT_EQ(wide->height, 360);

    service.updateSource(rotated);
    // No turn is requested here, so the upright 240x320 comes from the rotation tag of the file
    // alone.
    const auto upright = AsyncTest::run(service.thumbnail(0.0, 0));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width, 240);
    EXPECT_EQ(upright->height, 320);
}

TEST_F(ThumbnailServiceTest, SourceChanges)
{
    ThumbnailService service(countingFFmpeg(dir.path(), log), patient());
    EXPECT_FALSE(AsyncTest::run(service.thumbnail(0, 0)).has_value()); // no source yet

    service.updateSource(clip);
    ASSERT_TRUE(AsyncTest::run(service.thumbnail(0, 0)));
    const quint64 generation = service.generation();
    service.updateSource(clip); // same file: cache kept
    EXPECT_TRUE(service.isCached(0));
    EXPECT_EQ(service.generation(), generation);

    service.updateSource(large); // another file: cache emptied
    EXPECT_FALSE(service.isCached(0));

    service.updateSource(std::nullopt);
    EXPECT_FALSE(AsyncTest::run(service.thumbnail(0, 0)).has_value());
    // The single run is the clip's: requests without a source start no tool, and no picture was
    // requested from the large file.
    EXPECT_EQ(runsIn(log), 1);
}

TEST_F(ThumbnailServiceTest, RequestOfAnEarlierSourceNeverEntersTheNewCache)
{
    ThumbnailService service(countingFFmpeg(dir.path(), log, 0.5), patient());
    service.updateSource(clip);

    // The outer optional tells whether the request has ended, the inner one whether it gave a
    // picture.
    std::optional<std::optional<ThumbnailImage>> stale;
    // A coroutine lambda reaches its captures through the lambda object, so the lambda is named
    // and outlives the running task.
    auto oldBody = [&]() -> QCoro::Task<void> {
        auto making = service.thumbnail(2.0, 0);
        stale = co_await std::move(making);
    };
    auto old = oldBody();
    // The source may change only once ffmpeg has started for the old one; otherwise no stale
    // result would be in flight.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return runsIn(log) == 1; }));
    service.updateSource(large);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return stale.has_value(); }, 60000));
    EXPECT_FALSE(stale->has_value());
    EXPECT_FALSE(service.isCached(2));

    // The new source's own request for that second is not blocked by the old one.
    const auto fresh = AsyncTest::run(service.thumbnail(0.5, 0));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->width, 640);
    EXPECT_TRUE(service.isCached(0));
}

// 1.1 and 1.6 both fall in second 1. The delay keeps the first run going when the second request
// arrives, and that one ends with no picture instead of starting another run.
TEST_F(ThumbnailServiceTest, OverlappingRequestsForOneSecond)
{
    ThumbnailService service(countingFFmpeg(dir.path(), log, 0.3), patient());
    service.updateSource(clip);
    std::optional<std::optional<ThumbnailImage>> first, second;
    auto aBody = [&]() -> QCoro::Task<void> {
        auto making = service.thumbnail(1.1, 0);
        first = co_await std::move(making);
    };
    auto a = aBody();
    auto bBody = [&]() -> QCoro::Task<void> {
        auto making = service.thumbnail(1.6, 0);
        second = co_await std::move(making);
    };
    auto b = bBody();
    // Real ffmpeg runs behind the wrapper: on a busy machine that takes its time.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return first.has_value() && second.has_value(); }, 60000));
    EXPECT_TRUE(first->has_value());
    EXPECT_FALSE(second->has_value());
    EXPECT_EQ(runsIn(log), 1);
}

TEST_F(ThumbnailServiceTest, FailuresGiveNoneAndAreRetried)
{
    ThumbnailService service(countingFFmpeg(dir.path(), log), patient());
    service.updateSource(clip);
    EXPECT_FALSE(AsyncTest::run(service.thumbnail(50, 0)).has_value()); // past the end
    EXPECT_FALSE(service.isCached(50));
    EXPECT_FALSE(AsyncTest::run(service.thumbnail(50, 0)).has_value());
    // A failure leaves nothing in the cache, so the repeated request ran ffmpeg again.
    EXPECT_EQ(runsIn(log), 2);

    service.updateSource(dir.filePath(QStringLiteral("missing.mp4")));
    EXPECT_FALSE(AsyncTest::run(service.thumbnail(0, 0)).has_value());

    // The script exits with 0, so the failure has to be noticed from the output and not from the
    // exit status.
    ThumbnailService broken(MediaToolTestSupport::fakeFFmpeg(dir.path(), QStringLiteral("echo garbage\n")));
    broken.updateSource(clip);
    EXPECT_FALSE(AsyncTest::run(broken.thumbnail(0, 0)).has_value());
}

TEST_F(ThumbnailServiceTest, CacheCostLimitEvicts)
{
    ThumbnailService::Options options = patient();
    // The limit is 614400 bytes. The third picture would bring the total to 921600, so the one for
    // second 0 has to go.
    options.cacheCostLimit = 320 * 240 * 4 * 2; // room for two pictures
    ThumbnailService service(MediaToolTestSupport::systemTools(), options);
    service.updateSource(clip);
    for (double t : {0.0, 1.0, 2.0})
        ASSERT_TRUE(AsyncTest::run(service.thumbnail(t, 0)));
    EXPECT_LE(service.cachedCost(), options.cacheCostLimit);
    EXPECT_FALSE(service.isCached(0));
    EXPECT_TRUE(service.isCached(2));
}

} // namespace
