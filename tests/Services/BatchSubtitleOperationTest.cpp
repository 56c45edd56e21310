/*
 * Pins down what a batch subtitle run settles before recognition starts: the bill, the files over
 * the length limit, the question put to the user and the context used for a cancel. The estimate
 * tests call a static function on plain lengths in seconds and need no other object. The later
 * tests build the operation in a temporary folder, pick the backend through the stored settings
 * and place subtitle files on disk so that videos count as done. Asynchronous steps are run to
 * their result before the next check, so the order of calls in a test is the order of effects.
 */
#include "Services/BatchSubtitleOperation.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/VideoService.h"
#include "Stores/ConfigStore.h"
#include "support/AsyncTest.h"
#include "support/InMemoryCredentialStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The limit is in milliseconds, while estimate() takes lengths in seconds; fields not set here
// keep their defaults.
CloudPricing pricing(qint64 pointsPerMinute, qint64 maxDurationMs)
{
    CloudPricing p;
    p.billing.pointsPerMinute = pointsPerMinute;
    p.billing.maxDurationMs = maxDurationMs;
    return p;
}

TEST(BatchSubtitleOperationEstimateTest, BillsWholeMinutesPerFileAtLeastOne)
{
    // Rounding up is done per file: 30 s and 60 s give one minute each, and 60.001 s starts a
    // second one, so 4 in all. Rounding the 150.001 s total once would give only 3.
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
    // 0.0004 s rounds to 0 ms, so the minimum of one minute does not apply to it. Only the 90 s
    // file is billed: 2 minutes at 3 points make 6.
    const auto made = BatchSubtitleOperation::estimate({std::nullopt, 0.0004, 90.0}, pricing(3, 18'000'000), account);
    ASSERT_TRUE(made.estimate);
    EXPECT_EQ(made.estimate->fileCount, 3);
    EXPECT_EQ(made.estimate->billedMinutes, 2);
    EXPECT_EQ(made.estimate->points, 6);
    EXPECT_EQ(made.estimate->pointsPerMinute, 3);
    EXPECT_EQ(made.estimate->availablePoints, 0) << "a loaded balance of 0 is a balance";
    // No files give no estimate at all, not one filled with zeros.
    EXPECT_FALSE(BatchSubtitleOperation::estimate({}, std::nullopt, std::nullopt).estimate);
}

TEST(BatchSubtitleOperationEstimateTest, LengthLimitComesFromThePriceListEvenWithoutARate)
{
    // Exactly the limit is within it; one millisecond more is over.
    const auto made = BatchSubtitleOperation::estimate({60.0, 60.001}, pricing(0, 60'000), std::nullopt);
    EXPECT_EQ(made.overLimit, 1);
    EXPECT_FALSE(made.estimate->pointsPerMinute) << "a rate of 0 is no rate";
    // Without a price list a built-in limit of 18,000 s (five hours) still applies, again
    // inclusive.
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
        // The operation gets plain pointers to the service and the configuration, so both must
        // exist first and outlive it.
        operation = std::make_unique<BatchSubtitleOperation>(service.get(), config.get(), nullptr,
                                                             std::shared_ptr<VideoService>(), nullptr);
    }

    void useBackend(RecognitionBackend backend)
    {
        // Starts from the current settings so that only the backend changes.
        RecognitionSettings settings = config->recognition();
        settings.backend = backend;
        ASSERT_TRUE(config->setRecognition(settings));
    }

    // A video of the folder that already has its subtitle file.
    BatchFileItem videoWithSubtitles(const QString &name)
    {
        const QString path = dir.filePath(name);
        // For a.mp4 the file is kadrel-data/a/subtitle.json beside the video. The video itself is
        // never created; its path is enough.
        const QString data = dir.filePath(QStringLiteral("kadrel-data/") + QFileInfo(name).completeBaseName());
        EXPECT_TRUE(QDir().mkpath(data));
        QFile file(data + QStringLiteral("/subtitle.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
        return BatchFileItem{path, name, 1};
    }

    // Members are destroyed in reverse order: the operation goes before the service, configuration
    // and documents it reaches, and the folder goes last.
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
    // With consent stored, the cloud case has no privacy question left to ask, so all three
    // backends expect the same answer.
    config->setCloud({QString(), true}); // consent given
    const QList<BatchFileItem> files{videoWithSubtitles(QStringLiteral("a.mp4"))};
    EXPECT_FALSE(AsyncTest::run(operation->startConfirmation(files)))
        << "no question: not the cloud, or every file already has subtitles";
    EXPECT_TRUE(AsyncTest::run(operation->skipReason(files.first())));

    operation->beginBatch();
    const auto context = operation->cancelContext();
    // Apple speech has no cancel context; the other two backends must each name themselves in
    // theirs.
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

// A plain test on the parameterised fixture: it runs once and must not call GetParam().
TEST_F(BatchSubtitleOperationTest, MissingConsentAsksEvenWhenEveryFileIsSkipped)
{
    // The configuration folder is new and setCloud() is not called, so consent is still missing.
    useBackend(RecognitionBackend::cloud);
    const QList<BatchFileItem> files{videoWithSubtitles(QStringLiteral("a.mp4")),
                                     videoWithSubtitles(QStringLiteral("b.mp4"))};
    const auto confirmation = AsyncTest::run(operation->startConfirmation(files));
    ASSERT_TRUE(confirmation);
    EXPECT_TRUE(confirmation->requiresPrivacyConsent);
    // Both files are skipped, which leaves nothing to price; the confirmation exists for the
    // consent alone.
    EXPECT_FALSE(confirmation->estimate);
    EXPECT_EQ(confirmation->skippedCount, 2);
    EXPECT_EQ(confirmation->overLimitCount, 0);
    AsyncTest::run(operation->acknowledgeStartConfirmation());
    EXPECT_TRUE(config->cloud().hasAcceptedPrivacy);
}

} // namespace
