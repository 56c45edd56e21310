#include "Foundation/CancellationError.h"
#include "Foundation/CancellationToken.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/FFmpegRunner.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/VideoService.h"
#include "Stores/Batch/BatchStore.h"
#include "Stores/Batch/BatchSubtitleOperation.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "support/AsyncTest.h"
#include "support/FakeCloudService.h"
#include "support/InMemoryCredentialStore.h"
#include "support/MediaToolTestSupport.h"
#include "support/PlayerStoreFixture.h"
#include "support/QuietAppLog.h"
#include "support/ScriptedCloudClient.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

CloudPricing pricing(qint64 pointsPerMinute, qint64 maxDurationMs)
{
    CloudPricing p;
    p.billing.pointsPerMinute = pointsPerMinute;
    p.billing.maxDurationMs = maxDurationMs;
    return p;
}

TEST(BatchSubtitleOperationEstimateTest, BillsWholeMinutesPerFileAtLeastOne)
{
    const auto made = BatchSubtitleOperation::estimate({30.0, 60.0, 60.001}, std::nullopt, std::nullopt);
    ASSERT_TRUE(made.estimate);
    EXPECT_EQ(made.estimate->billedMinutes, 1 + 1 + 2);
    EXPECT_EQ(made.estimate->durationMs, 30'000 + 60'000 + 60'001);
    EXPECT_EQ(made.estimate->fileCount, 3);
    EXPECT_FALSE(made.estimate->points) << "no price list";
    EXPECT_FALSE(made.estimate->pointsPerMinute);
    EXPECT_FALSE(made.estimate->availablePoints);
    EXPECT_EQ(made.overLimit, 0);
}

TEST(BatchSubtitleOperationEstimateTest, UnknownAndEmptyLengthsAreCountedButNotBilled)
{
    CloudAccount account;
    account.availablePoints = 0;
    const auto made = BatchSubtitleOperation::estimate({std::nullopt, 0.0004, 90.0}, pricing(3, 18'000'000), account);
    ASSERT_TRUE(made.estimate);
    EXPECT_EQ(made.estimate->fileCount, 3);
    EXPECT_EQ(made.estimate->billedMinutes, 2);
    EXPECT_EQ(made.estimate->points, 6);
    EXPECT_EQ(made.estimate->pointsPerMinute, 3);
    EXPECT_EQ(made.estimate->availablePoints, 0) << "a loaded balance of 0 is a balance";
    EXPECT_FALSE(BatchSubtitleOperation::estimate({}, std::nullopt, std::nullopt).estimate);
}

// A video whose length cannot be read stays in the file count but adds no
// minutes: the estimate counts it apart, so it is not read as the whole cost.
// A video over the limit is skipped by the run and so left out altogether.
TEST(BatchSubtitleOperationEstimateTest, UnreadableLengthsAreCountedApartAndOverLimitOnesLeftOut)
{
    struct Case {
        const char *name;
        QList<std::optional<double>> seconds;
        int fileCount;
        int unknown;
        qint64 durationMs;
        qint64 billedMinutes;
        int overLimit;
    };
    const Case cases[] = {
        {"all readable", {30.0, 90.0}, 2, 0, 120'000, 3, 0},
        {"one unreadable", {30.0, std::nullopt, 90.0}, 3, 1, 120'000, 3, 0},
        {"all unreadable", {std::nullopt, std::nullopt, std::nullopt}, 3, 3, 0, 0, 0},
        {"no length is an unknown length", {0.0, 0.0004, 30.0}, 3, 2, 30'000, 1, 0},
        {"over the limit is not billed", {30.0, 600.001, std::nullopt}, 2, 1, 30'000, 1, 1},
        {"everything over the limit", {600.001, 7200.0}, 0, 0, 0, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = BatchSubtitleOperation::estimate(c.seconds, pricing(2, 600'000), std::nullopt);
        ASSERT_TRUE(made.estimate);
        EXPECT_EQ(made.estimate->fileCount, c.fileCount);
        EXPECT_EQ(made.estimate->unknownLengthCount, c.unknown);
        EXPECT_EQ(made.estimate->durationMs, c.durationMs);
        EXPECT_EQ(made.estimate->billedMinutes, c.billedMinutes);
        EXPECT_EQ(made.estimate->points, c.billedMinutes * 2);
        EXPECT_EQ(made.overLimit, c.overLimit);
    }
}

TEST(BatchSubtitleOperationEstimateTest, LengthLimitComesFromThePriceListEvenWithoutARate)
{
    // Exactly the limit is within it; one millisecond more is over.
    const auto made = BatchSubtitleOperation::estimate({60.0, 60.001}, pricing(0, 60'000), std::nullopt);
    EXPECT_EQ(made.overLimit, 1);
    EXPECT_FALSE(made.estimate->pointsPerMinute) << "a rate of 0 is no rate";
    EXPECT_EQ(BatchSubtitleOperation::estimate({18'000.0, 18'000.001}, std::nullopt, std::nullopt).overLimit, 1);
}

} // namespace

namespace {

// The operation over a real configuration and document repository; nothing is recognised.
class BatchSubtitleOperationTest : public ::testing::TestWithParam<RecognitionBackend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ConfigStore::Options options;
        options.folder = dir.filePath(QStringLiteral("config"));
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        config = std::make_unique<ConfigStore>(std::move(options));
        SubtitleService::Collaborators collaborators;
        collaborators.documents = &documents;
        service = std::make_unique<SubtitleService>(std::move(collaborators));
        operation = std::make_unique<BatchSubtitleOperation>(service.get(), config.get(), nullptr,
                                                             std::shared_ptr<VideoService>(), nullptr);
    }

    void useBackend(RecognitionBackend backend)
    {
        RecognitionSettings settings = config->recognition();
        settings.backend = backend;
        ASSERT_TRUE(config->setRecognition(settings));
    }

    // A video of the folder that already has its subtitle file.
    BatchFileItem videoWithSubtitles(const QString &name)
    {
        const QString path = dir.filePath(name);
        const QString data = dir.filePath(QStringLiteral("kadrel-data/") + QFileInfo(name).completeBaseName());
        EXPECT_TRUE(QDir().mkpath(data));
        QFile file(data + QStringLiteral("/subtitle.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
        return BatchFileItem{path, name, 1};
    }

    QTemporaryDir dir;
    SubtitleDocumentRepository documents;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<SubtitleService> service;
    std::unique_ptr<BatchSubtitleOperation> operation;
};

TEST_P(BatchSubtitleOperationTest, ConfirmationAndCancelContextFollowTheBackend)
{
    const RecognitionBackend backend = GetParam();
    useBackend(backend);
    config->setCloud({QString(), true}); // consent given
    const QList<BatchFileItem> files{videoWithSubtitles(QStringLiteral("a.mp4"))};
    EXPECT_FALSE(AsyncTest::run(operation->startConfirmation(files)))
        << "no question: not the cloud, or every file already has subtitles";
    EXPECT_TRUE(AsyncTest::run(operation->skipReason(files.first())));

    operation->beginBatch();
    const auto context = operation->cancelContext();
    if (backend == RecognitionBackend::appleSpeech) {
        EXPECT_FALSE(context);
    } else {
        ASSERT_TRUE(context);
        EXPECT_EQ(context->backend, backend);
        EXPECT_EQ(context->tier, SubtitleCancelBillingTier::free);
        EXPECT_FALSE(context->frozenPoints);
    }
    EXPECT_FALSE(operation->indicatorProgressText(0.5)) << "no step before the first log line";
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchSubtitleOperationTest,
                         ::testing::Values(RecognitionBackend::cloud, RecognitionBackend::doubao,
                                           RecognitionBackend::appleSpeech));

TEST_F(BatchSubtitleOperationTest, MissingConsentAsksEvenWhenEveryFileIsSkipped)
{
    useBackend(RecognitionBackend::cloud);
    const QList<BatchFileItem> files{videoWithSubtitles(QStringLiteral("a.mp4")),
                                     videoWithSubtitles(QStringLiteral("b.mp4"))};
    const auto confirmation = AsyncTest::run(operation->startConfirmation(files));
    ASSERT_TRUE(confirmation);
    EXPECT_TRUE(confirmation->requiresPrivacyConsent);
    EXPECT_FALSE(confirmation->estimate);
    EXPECT_EQ(confirmation->skippedCount, 2);
    EXPECT_EQ(confirmation->overLimitCount, 0);
    AsyncTest::run(operation->acknowledgeStartConfirmation());
    EXPECT_TRUE(config->cloud().hasAcceptedPrivacy);
}

} // namespace

namespace {

using namespace FakeCloudService;

// Subtitle batches over real clips: the operation with a real subtitle
// service whose cloud is faked on a loopback HTTPS peer (with virtual time),
// driven by the batch store as the window drives it.
class BatchSubtitleRunTest : public ::testing::Test, public PlayerStoreFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        language = LocalizationStore::shared().selection();
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
        ConfigStore::Options options;
        options.folder = dir.filePath(QStringLiteral("config"));
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        config = std::make_unique<ConfigStore>(std::move(options));
        RecognitionSettings settings = config->recognition();
        settings.backend = RecognitionBackend::cloud;
        ASSERT_TRUE(config->setRecognition(settings));
        config->setCloud({QStringLiteral("key"), true});

        SubtitleService::Collaborators collaborators;
        collaborators.ffmpegRunner = &ffmpegRunner;
        collaborators.videoService = prober.get();
        collaborators.documents = &documents;
        collaborators.importer = &importer;
        collaborators.cloudClient = std::make_shared<CloudAPIClient>(QUrl(cloud.base()));
        SubtitleService::Options serviceOptions;
        serviceOptions.sleep = [clock = clock](std::chrono::milliseconds d, CancellationToken t) {
            return virtualSleep(clock, d, t);
        };
        serviceOptions.monotonicMs = [clock = clock] { return clock->nowMs; };
        serviceOptions.randomUnit = [] { return 0.5; };
        service = std::make_unique<SubtitleService>(std::move(collaborators), std::move(serviceOptions));
    }
    void TearDown() override { LocalizationStore::shared().setSelection(language); }

    // The account store with a price list whose length limit is `maxDurationMs`.
    void loadPriceList(qint64 maxDurationMs)
    {
        CloudPricing pricing;
        pricing.billing.pointsPerMinute = 2;
        pricing.billing.maxDurationMs = maxDurationMs;
        scripted.pricingAnswer = pricing;
        scripted.accounts.insert(QStringLiteral("key"), CloudAccount{});
        AsyncTest::run(account.refresh(QStringLiteral("key")));
        ASSERT_TRUE(account.pricing());
    }

    std::shared_ptr<BatchSubtitleOperation> makeOperation()
    {
        return std::make_shared<BatchSubtitleOperation>(service.get(), config.get(), &account, prober, nullptr);
    }

    QString clip(const QString &name, double seconds)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestMedia::makeClip(path, seconds));
        return path;
    }
    QString dataFolder(const QString &name) const
    {
        return dir.filePath(QStringLiteral("kadrel-data/") + QFileInfo(name).completeBaseName());
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QuietAppLog quiet;
    LocalizationStore::Selection language = LocalizationStore::shared().selection();
    QTemporaryDir dir;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeCloud cloud{clock};
    FFmpegRunner ffmpegRunner{MediaToolTestSupport::systemTools()};
    std::shared_ptr<VideoService> prober = std::make_shared<VideoService>(MediaToolTestSupport::systemTools());
    SubtitleDocumentRepository documents;
    RecognitionImporter importer{documents};
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<SubtitleService> service;
    ScriptedCloudClient scripted;
    CloudAccountStore account{&scripted, std::nullopt, std::nullopt, std::nullopt, true};
};

TEST_F(BatchSubtitleRunTest, AVideoOverTheLimitIsSkippedWithItsReasonAndNothingIsSentForIt)
{
    loadPriceList(3'000);
    clip(QStringLiteral("a.mp4"), 2.0);
    clip(QStringLiteral("b.mp4"), 5.0);
    clip(QStringLiteral("c.mp4"), 2.0);
    makeVideoStore();
    BatchStore batch(QList<std::shared_ptr<BatchOperation>>{makeOperation()});
    batch.attach(store.get());
    loadProbedVideo(path(QStringLiteral("a.mp4")), 2);
    batch.open();
    ASSERT_EQ(batch.files().size(), 3);

    batch.start();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch.pendingConfirmation().has_value(); }));
    const BatchStartConfirmation confirmation = *batch.pendingConfirmation();
    EXPECT_EQ(confirmation.overLimitCount, 1);
    ASSERT_TRUE(confirmation.estimate);
    EXPECT_EQ(confirmation.estimate->fileCount, 2) << "the video over the limit is not billed";
    EXPECT_EQ(confirmation.estimate->billedMinutes, 2);
    EXPECT_EQ(confirmation.estimate->unknownLengthCount, 0);
    batch.confirmPendingStart();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return batch.isFinished(); }, 120000));

    const auto statuses = batch.itemStatuses();
    EXPECT_EQ(statuses.value(path(QStringLiteral("a.mp4"))), BatchItemStatus::completed());
    EXPECT_EQ(statuses.value(path(QStringLiteral("c.mp4"))), BatchItemStatus::completed());
    EXPECT_EQ(statuses.value(path(QStringLiteral("b.mp4"))),
              BatchItemStatus::skipped(QStringLiteral("The video is 0:05 long, which exceeds the cloud limit of 0:03.")));
    const BatchTaskSummary summary = batch.summary();
    EXPECT_EQ(summary.completed, 2);
    EXPECT_EQ(summary.skipped, 1);
    EXPECT_EQ(summary.failed, 0);

    // One ticket and one upload per processed video; none for the skipped one.
    QStringList ticketed;
    for (const auto &request : cloud.requests(FakeCloud::ticket))
        ticketed << QString::fromStdString(nlohmann::json::parse(request.body.toStdString())["filename"].get<std::string>());
    EXPECT_EQ(ticketed, (QStringList{QStringLiteral("a-subtitle.mp3"), QStringLiteral("c-subtitle.mp3")}));
    EXPECT_EQ(cloud.count(FakeCloud::upload), 2);
    EXPECT_TRUE(QFileInfo::exists(dataFolder(QStringLiteral("a.mp4")) + QStringLiteral("/subtitle.json")));
    EXPECT_TRUE(QFileInfo::exists(dataFolder(QStringLiteral("c.mp4")) + QStringLiteral("/subtitle.json")));
    EXPECT_FALSE(QFileInfo::exists(dataFolder(QStringLiteral("b.mp4")))) << "no audio extracted, nothing written";
}

TEST_F(BatchSubtitleRunTest, AConfirmationAskedBeforeThePriceListArrivedFetchesItFirst)
{
    CloudPricing pricing;
    pricing.billing.pointsPerMinute = 2;
    pricing.billing.maxDurationMs = 3'000;
    scripted.pricingAnswer = pricing;
    scripted.accounts.insert(QStringLiteral("key"), CloudAccount{});
    ASSERT_FALSE(account.pricing());
    const QList<BatchFileItem> files{{clip(QStringLiteral("a.mp4"), 2.0), QStringLiteral("a.mp4"), 1},
                                     {clip(QStringLiteral("b.mp4"), 5.0), QStringLiteral("b.mp4"), 1}};
    const auto confirmation = AsyncTest::run(makeOperation()->startConfirmation(files));
    ASSERT_TRUE(confirmation && confirmation->estimate);
    EXPECT_EQ(confirmation->overLimitCount, 1) << "judged against the service's limit, not the built-in one";
    EXPECT_EQ(confirmation->estimate->fileCount, 1);
    EXPECT_EQ(confirmation->estimate->pointsPerMinute, 2);
    EXPECT_EQ(confirmation->estimate->points, 2);
}

// Between the coarse log lines a cloud file's progress follows the task's
// own: the poll's answers and the creep between them arrive as cloud states only.
TEST_F(BatchSubtitleRunTest, ACloudFilesProgressFollowsTheTasksProgress)
{
    loadPriceList(18'000'000);
    // Recognising at 50 %, then 53 %: too little for a log line of its own.
    cloud.queue[FakeCloud::task] = {ok(snapshot(13, 6, 0.5)), ok(snapshot(13, 6, 0.53))};
    const BatchFileItem item{clip(QStringLiteral("a.mp4"), 2.0), QStringLiteral("a.mp4"), 1};
    const auto operation = makeOperation();
    operation->beginBatch();
    QList<double> reported;
    AsyncTest::run(operation->execute(item, [&](double fraction) { reported.append(fraction); }, CancellationToken()));
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), 1.0);
    // The log lines say 50 % while recognising and 98 % when the result is
    // in; anything between comes from the task's states.
    const bool followedTheTask = std::any_of(reported.begin(), reported.end(), [](double f) { return f > 0.5 && f < 0.9; });
    EXPECT_TRUE(followedTheTask) << "reported: " << ::testing::PrintToString(std::vector<double>(reported.begin(), reported.end()));
}

TEST_F(BatchSubtitleRunTest, ACancelledFileLeavesNoRecognitionAudioAndAFinishedOneKeepsIt)
{
    loadPriceList(18'000'000);
    const auto operation = makeOperation();
    operation->beginBatch();

    const BatchFileItem done{clip(QStringLiteral("a.mp4"), 2.0), QStringLiteral("a.mp4"), 1};
    AsyncTest::run(operation->execute(done, {}, CancellationToken()));
    EXPECT_TRUE(QFileInfo::exists(SubtitleService::recognitionAudioPath(done.filePath))) << "a finished file keeps it";

    // Cancelled while its task is polled, once its audio is written.
    cloud.queue[FakeCloud::task] = {ok(snapshot(13, 6, 0.5)), ok(snapshot(13, 6, 0.53))};
    const BatchFileItem cancelled{clip(QStringLiteral("b.mp4"), 2.0), QStringLiteral("b.mp4"), 2};
    const QString audio = SubtitleService::recognitionAudioPath(cancelled.filePath);
    CancellationToken token;
    bool cancelledAfterTheAudio = false;
    const auto progress = [&](double) {
        if (!token.isCancelled() && QFileInfo::exists(audio)) {
            cancelledAfterTheAudio = true;
            token.cancel();
        }
    };
    EXPECT_THROW(AsyncTest::run(operation->execute(cancelled, progress, token)), CancellationError);
    ASSERT_TRUE(cancelledAfterTheAudio);
    EXPECT_FALSE(QFileInfo::exists(audio));
    EXPECT_TRUE(QFileInfo::exists(SubtitleService::recognitionAudioPath(done.filePath)));
}

TEST_F(BatchSubtitleRunTest, TheConfirmationSaysHowManyLengthsCouldNotBeRead)
{
    loadPriceList(18'000'000);
    const QString readable = clip(QStringLiteral("a.mp4"), 2.0);
    const QString broken = path(QStringLiteral("b.mp4"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video at all");
    file.close();
    const auto operation = makeOperation();
    const QList<BatchFileItem> files{{readable, QStringLiteral("a.mp4"), 1}, {broken, QStringLiteral("b.mp4"), 18}};
    const auto confirmation = AsyncTest::run(operation->startConfirmation(files));
    ASSERT_TRUE(confirmation && confirmation->estimate);
    EXPECT_EQ(confirmation->estimate->fileCount, 2);
    EXPECT_EQ(confirmation->estimate->unknownLengthCount, 1);
    EXPECT_EQ(confirmation->estimate->billedMinutes, 1);
    EXPECT_EQ(confirmation->overLimitCount, 0);
    operation->beginBatch();
    EXPECT_FALSE(AsyncTest::run(operation->skipReason(files[1])))
        << "an unreadable video is not judged over the limit; its run says what is wrong";
}

// Each back end with a length limit skips a video over it, naming the limit;
// the on-device back end has none. The clips are one frame a second, so five
// hours take moments to make.
// A file of the folder that is no video: whatever the back end, its run fails
// with the reason the prober gives (as a proxy batch says for the same file),
// not with the exit status of an audio extraction.
class BatchSubtitleUnreadableTest : public BatchSubtitleRunTest,
                                    public ::testing::WithParamInterface<RecognitionBackend>
{
};

TEST_P(BatchSubtitleUnreadableTest, AFileThatIsNoVideoFailsWithTheProbersReason)
{
    RecognitionSettings settings = config->recognition();
    settings.backend = GetParam();
    ASSERT_TRUE(config->setRecognition(settings));
    const QString broken = path(QStringLiteral("broken.mp4"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("this is no video at all\n").repeated(64));
    }
    QString proberSays;
    try {
        AsyncTest::run(prober->videoInfo(broken));
    } catch (const KadrelError &error) {
        proberSays = error.message();
    }
    ASSERT_FALSE(proberSays.isEmpty());
    ASSERT_TRUE(proberSays.contains(QStringLiteral("Invalid data"))) << proberSays.toStdString();

    const auto operation = makeOperation();
    operation->beginBatch();
    QString failure;
    try {
        AsyncTest::run(operation->execute({broken, QStringLiteral("broken.mp4"), 1}, {}, CancellationToken()));
    } catch (const KadrelError &error) {
        failure = error.message();
    }
    EXPECT_EQ(failure, proberSays);
    EXPECT_FALSE(QFileInfo::exists(dataFolder(QStringLiteral("broken.mp4")) + QStringLiteral("/broken-subtitle.mp3")));
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchSubtitleUnreadableTest,
                         ::testing::Values(RecognitionBackend::cloud, RecognitionBackend::doubao,
                                           RecognitionBackend::appleSpeech));

class BatchSubtitleLimitTest : public BatchSubtitleRunTest, public ::testing::WithParamInterface<RecognitionBackend>
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<QTemporaryDir>();
        for (const int seconds : {18'000, 18'001}) {
            ASSERT_TRUE(TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                           QStringLiteral("color=c=black:s=16x16:r=1"), QStringLiteral("-t"),
                                           QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                           QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                           folder->filePath(QStringLiteral("%1.mp4").arg(seconds))}));
        }
    }
    static void TearDownTestSuite() { folder.reset(); }
    static BatchFileItem item(int seconds)
    {
        const QString name = QStringLiteral("%1.mp4").arg(seconds);
        return {folder->filePath(name), name, 1};
    }
    static inline std::unique_ptr<QTemporaryDir> folder;
};

TEST_P(BatchSubtitleLimitTest, AVideoOverTheBackendsLimitIsSkippedWithTheLimitNamed)
{
    RecognitionSettings settings = config->recognition();
    settings.backend = GetParam();
    ASSERT_TRUE(config->setRecognition(settings));
    // No price list: the cloud's limit is five hours, as Doubao's.
    const auto operation = std::make_shared<BatchSubtitleOperation>(service.get(), config.get(), nullptr, prober, nullptr);
    operation->beginBatch();
    EXPECT_FALSE(AsyncTest::run(operation->skipReason(item(18'000)))) << "exactly the limit is within it";
    const std::optional<QString> reason = AsyncTest::run(operation->skipReason(item(18'001)));
    switch (GetParam()) {
    case RecognitionBackend::cloud:
        EXPECT_EQ(reason, QStringLiteral("The video is 5:00:01 long, which exceeds the cloud limit of 5:00:00."));
        break;
    case RecognitionBackend::doubao:
        EXPECT_EQ(reason, QStringLiteral("The audio is longer than 5 hours, the maximum for recognition."));
        break;
    case RecognitionBackend::appleSpeech: EXPECT_FALSE(reason) << "no limit is known for it"; break;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchSubtitleLimitTest,
                         ::testing::Values(RecognitionBackend::cloud, RecognitionBackend::doubao,
                                           RecognitionBackend::appleSpeech));

} // namespace
