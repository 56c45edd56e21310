/*
 * Runs proxy batches from the batch store down to the files on disk. The fixture puts generated
 * clips in a temporary folder, opens one of them and lets BatchStore run BatchProxyOperation over
 * that folder through CutService and FFmpegRunner. One test uses the system tools and probes the
 * resulting proxies; the cancel and quit tests use a script that never finishes, so that the
 * interruption is sure to hit a half-written file. makeBatch() has to come before startOn(), which
 * uses the batch made there.
 */
#include "Foundation/LocalJobRegistry.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Services/Export/CutService.h"
#include "Services/FFmpegRunner.h"
#include "Services/Video/VideoService.h"
#include "Stores/Batch/BatchProxyOperation.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/Video/VideoStore.h"
#include "support/AsyncTest.h"
#include "support/CutServiceTestSupport.h"
#include "support/OutputTemporaries.h"
#include "support/PlayerStoreFixture.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace CutServiceTestSupport;

namespace {

using Kind = BatchItemStatus::Kind;

// A proxy batch over generated clips, driven by the batch store as the window does.
class BatchProxyOperationTest : public ::testing::Test, public PlayerStoreFixture
{
protected:
    // Leaves the batch unmade, because each test chooses which ffmpeg it runs with and passes it
    // to makeBatch().
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(tools.isValid());
        makeVideoStore();
    }

    void makeBatch(const ToolLocator &ffmpegTools)
    {
        runner = std::make_unique<FFmpegRunner>(ffmpegTools);
        service = std::make_shared<CutService>(*runner, videoService, metadata, noHardware());
        operation = std::make_shared<BatchProxyOperation>(service);
        batch = std::make_unique<BatchStore>(QList<std::shared_ptr<BatchOperation>>{operation});
        batch->attach(store.get());
    }

    // Uses EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value. The path comes back even if the clip could not be made.
    QString clip(const QString &name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestMedia::makeClip(path, 1.0));
        return path;
    }

    static QString proxyOf(const QString &video) { return VideoService::proxyVideoPath(video); }

    // The folder is created first because QFile does not create missing parents. A failing ASSERT
    // leaves only this helper, not the test that called it.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // An ffmpeg that writes its output (the proxy's temporary) and then reports progress until stopped.
    ToolLocator endlessFFmpeg()
    {
        // The loop over the arguments leaves the last one, the output path, in `last`. The
        // reported time then climbs on stderr by 100000 every 0.1 seconds (100000, 200000, …) with
        // no end of its own, so only stopping the process ends it.
        return scriptedFFmpeg(tools.path(), QStringLiteral("for a in \"$@\"; do last=\"$a\"; done\n"
                                                           "echo partial > \"$last\"\n"
                                                           "i=1\nwhile :; do\n"
                                                           "  printf 'out_time_ms=%d00000\\nprogress=continue\\n' $i >&2\n"
                                                           "  i=$((i+1)); sleep 0.1\ndone\n"));
    }

    // The video has to be loaded before open(), which lists the folder of the open video. start()
    // then runs over everything in that folder.
    void startOn(const QString &openVideo)
    {
        loadProbedVideo(openVideo, 1);
        batch->open();
        batch->start();
    }

    bool waitFinished() { return AsyncTest::waitUntil([this] { return batch->isFinished(); }, 120000); }

    QTemporaryDir dir;
    QTemporaryDir tools;
    VideoService videoService{systemTools()};
    MetadataService metadata{systemTools()};
    // These four are built on one another from top to bottom and destroyed from bottom to top, so
    // the batch goes first and the runner last.
    std::unique_ptr<FFmpegRunner> runner;
    std::shared_ptr<CutService> service;
    std::shared_ptr<BatchProxyOperation> operation;
    std::unique_ptr<BatchStore> batch;
};

TEST_F(BatchProxyOperationTest, ABatchOverThreeClipsOneWithAProxyMakesTwoProxies)
{
    makeBatch(systemTools());
    const QString a = clip(QStringLiteral("a.mp4"));
    const QString b = clip(QStringLiteral("b.mp4"));
    const QString c = clip(QStringLiteral("c.mp4"));
    // These bytes are no video, yet b must be skipped: a proxy that is not empty counts as
    // existing. The same bytes are compared at the end to show that the file was left alone.
    writeFile(proxyOf(b), "an existing proxy");
    writeFile(proxyOf(c), ""); // an empty proxy is made again

    startOn(a);
    ASSERT_TRUE(waitFinished());

    EXPECT_EQ(batch->summary().completed, 2);
    EXPECT_EQ(batch->summary().skipped, 1);
    EXPECT_EQ(batch->itemStatuses().value(b),
              BatchItemStatus::skipped(L10nRuntime::text(L10nKeys::Reason::proxyAlreadyExists)));
    for (const QString &video : {a, c}) {
        const auto facts = probe(proxyOf(video));
        ASSERT_TRUE(facts) << video.toStdString();
        EXPECT_EQ(facts->height, 240) << "no larger than the 320 × 240 source";
        EXPECT_EQ(temporariesOf(proxyOf(video)), QStringList());
    }
    QFile kept(proxyOf(b));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("an existing proxy"));
    EXPECT_EQ(store->proxyVideoPath(), proxyOf(a)) << "the open video's new proxy is picked up";
}

TEST_F(BatchProxyOperationTest, CancellingDuringAGenerationLeavesNoPartFile)
{
    makeBatch(endlessFFmpeg());
    const QString a = clip(QStringLiteral("a.mp4"));
    startOn(a);
    // Waits for both the temporary on disk and progress above zero, so the cancel lands in the
    // middle of a generation. value_or(0) covers the time before any progress is known.
    ASSERT_TRUE(AsyncTest::waitUntil(
        [&] { return temporariesOf(proxyOf(a)).size() == 1 && batch->currentRunningProgress().value_or(0) > 0; },
        60000));
    batch->cancel();
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(batch->itemStatuses().value(a).kind(), Kind::cancelled);
    EXPECT_EQ(temporariesOf(proxyOf(a)), QStringList());
    // A partial file under the proxy's own name would not be empty, so the next batch would skip
    // this video as already done.
    EXPECT_FALSE(QFileInfo::exists(proxyOf(a)));
}

TEST_F(BatchProxyOperationTest, QuittingDuringAProxyBatchRemovesThePartFile)
{
    makeBatch(endlessFFmpeg());
    const QString a = clip(QStringLiteral("a.mp4"));
    startOn(a);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return temporariesOf(proxyOf(a)).size() == 1; }, 60000));

    // What the application does once its event loop has ended.
    LocalJobRegistry::shared().shutDown(LocalJobRegistry::quitWaitLimit);

    // Checked without waiting: with the event loop over, the removal has to be complete when
    // shutDown() returns.
    EXPECT_EQ(temporariesOf(proxyOf(a)), QStringList());
    EXPECT_FALSE(QFileInfo::exists(proxyOf(a)));
}

TEST(BatchProxyOperationFractionTest, PercentagesBecomeClampedFractions)
{
    // Percentages are divided by 100 and held within 0 and 1, so 42 gives 0.42, 150 gives 1 and −5
    // gives 0.
    const std::pair<double, double> cases[] = {{150, 1}, {-5, 0}, {42, 0.42}, {100, 1}, {0, 0}};
    for (const auto &[percent, fraction] : cases)
        EXPECT_DOUBLE_EQ(BatchProxyOperation::fractionOf(percent), fraction) << percent;
}

} // namespace
