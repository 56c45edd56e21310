#include "Infrastructure/CancellableAwait.h"
#include "Localization/LocalizationStore.h"
#include "Services/DoubaoASRClient.h"
#include "Services/FFmpegRunner.h"
#include "Services/Recognition/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Speech/AppleSpeechSupport.h"
#include "Services/Speech/SpeechModelFixture.h"
#include "Services/VideoService.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Stores/ConfigStore.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Settings/RecognitionBackendCard.h"
#include "Stores/CloudAccountStore.h"
#include "Views/Settings/RecognitionSettingsView.h"
#include "support/AsyncTest.h"
#include "support/BackgroundTaskFakes.h"
#include "support/FakeHttpPeer.h"
#include "support/InMemoryCredentialStore.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QCoro::Task<void> parkedSleep(std::shared_ptr<int> entered, CancellationToken token)
{
    ++*entered;
    auto forever = QCoro::sleepFor(24h);
    co_await CancellableAwait::run(std::move(forever), token);
}

class RecognitionSettingsViewTest : public ::testing::Test
{
protected:
    RecognitionSettingsViewTest()
    {
        ConfigStore::Options options;
        options.folder = m_dir.path();
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        m_config = std::make_unique<ConfigStore>(std::move(options));

        SubtitleService::Collaborators collaborators;
        collaborators.ffmpegRunner = &m_runner;
        collaborators.videoService = &m_videoService;
        collaborators.asrClient = std::make_shared<DoubaoASRClient>(std::make_shared<StorageHttpSession>(m_peer.port()));
        collaborators.documents = &m_documents;
        collaborators.importer = &m_importer;
        SubtitleService::Options serviceOptions;
        serviceOptions.sleep = [entered = m_parked](std::chrono::milliseconds, CancellationToken token) {
            return parkedSleep(entered, token);
        };
        m_service = std::make_unique<SubtitleService>(std::move(collaborators), std::move(serviceOptions));
        m_config->attachRecognitionLock([this] { return m_service->isBusy() || m_batch.running; });
    }

    void choose(RecognitionBackend backend)
    {
        RecognitionSettings settings = m_config->recognition();
        settings.backend = backend;
        ASSERT_TRUE(m_config->setRecognition(settings));
    }
    std::unique_ptr<RecognitionSettingsView> makeView()
    {
        return std::make_unique<RecognitionSettingsView>(
            RecognitionSettingsView::Sources{m_config.get(), m_service.get(), &m_batch, {}});
    }
    // A Doubao task left from an earlier run, polled until the test cancels it.
    void startParkedRecognition()
    {
        const QString video = m_dir.filePath(QStringLiteral("a.mp4"));
        RecognitionTaskRecord record;
        record.taskId = QStringLiteral("rid");
        record.videoPath = video;
        record.createdAt = QDateTime::currentDateTimeUtc();
        RecognitionTaskRepository().save(record, video);
        ASSERT_TRUE(TestMedia::makeClip(video, 1.0));
        m_peer.enqueue({200, {}, {{"X-Api-Status-Code", "20000001"}}});
        m_stream.emplace(m_service->recognize(
            {SubtitleRecognitionRequest::DoubaoResume{video, QStringLiteral("k"), StorageSettings{}}}));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ConfigStore> m_config;
    FakeHttpPeer m_peer;
    FFmpegRunner m_runner{MediaToolTestSupport::systemTools()};
    VideoService m_videoService{MediaToolTestSupport::systemTools()};
    SubtitleDocumentRepository m_documents;
    RecognitionImporter m_importer{m_documents};
    std::shared_ptr<int> m_parked = std::make_shared<int>(0);
    std::unique_ptr<SubtitleService> m_service;
    std::optional<SubtitleEventStream> m_stream;
    FakeBatchActivity m_batch;
};

TEST_F(RecognitionSettingsViewTest, SectionsFollowTheChosenBackEnd)
{
    const struct {
        RecognitionBackend backend;
        QStringList sections;
    } cases[] = {
        {RecognitionBackend::cloud, {"backend", "audioQuality"}},
        {RecognitionBackend::doubao, {"backend", "guide", "apiKey", "storage", "audioQuality"}},
        {RecognitionBackend::appleSpeech, {"backend", "language", "notes"}},
    };
    auto view = makeView();
    for (const auto &c : cases) {
        choose(c.backend);
        EXPECT_EQ(view->shownSections(), c.sections);
        for (const auto backend : {RecognitionBackend::cloud, RecognitionBackend::doubao, RecognitionBackend::appleSpeech})
            EXPECT_EQ(view->backendCard(backend)->isChosen(), backend == c.backend);
        // A fresh page shows the same.
        EXPECT_EQ(makeView()->shownSections(), c.sections);
    }
    EXPECT_TRUE(view->backendCard(RecognitionBackend::cloud)->hasBadge());
    EXPECT_FALSE(view->backendCard(RecognitionBackend::doubao)->hasBadge());
}

TEST_F(RecognitionSettingsViewTest, TheCloudBackEndShowsTheAccountSectionWhenThereIsAnAccountStore)
{
    // No client: the store knows the service is not configured, and the
    // section says so instead of being left out.
    CloudAccountStore accounts(nullptr, std::nullopt, std::nullopt, std::nullopt, false);
    choose(RecognitionBackend::cloud);
    RecognitionSettingsView::Sources sources{m_config.get(), m_service.get(), &m_batch, {}};
    sources.cloudAccountStore = &accounts;
    RecognitionSettingsView view(sources);
    EXPECT_EQ(view.shownSections(), (QStringList{"backend", "cloudAccount", "audioQuality"}));
    choose(RecognitionBackend::doubao);
    EXPECT_FALSE(view.shownSections().contains(QStringLiteral("cloudAccount")));
}

TEST_F(RecognitionSettingsViewTest, CardsChooseTheBackEndAndTheChosenOneDoesNothing)
{
    choose(RecognitionBackend::doubao);
    auto view = makeView();
    view->resize(640, 900);
    view->show();
    int changes = 0;
    QObject::connect(m_config.get(), &ConfigStore::recognitionChanged, [&] { ++changes; });
    view->backendCard(RecognitionBackend::doubao)->click();
    EXPECT_EQ(changes, 0);
    view->backendCard(RecognitionBackend::appleSpeech)->click();
    EXPECT_EQ(m_config->recognition().backend, RecognitionBackend::appleSpeech);
    EXPECT_EQ(view->shownSections(), (QStringList{"backend", "language", "notes"}));
}

TEST_F(RecognitionSettingsViewTest, LanguagePickerStoresNoneForFollowSystemAndListsTheStoredOne)
{
    choose(RecognitionBackend::appleSpeech);
    RecognitionSettings settings = m_config->recognition();
    settings.languageIdentifier = QStringLiteral("fr-CA");
    ASSERT_TRUE(m_config->setRecognition(settings));
    auto view = makeView();
    QComboBox *picker = view->languagePicker();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_EQ(picker->itemData(1).toString(), QStringLiteral("fr-CA"));
    EXPECT_FALSE(picker->itemText(1).isEmpty());
    picker->activated(0);
    EXPECT_EQ(m_config->recognition().languageIdentifier, std::nullopt);
}

TEST_F(RecognitionSettingsViewTest, AudioQualityWritesThePickedBackEndsQuality)
{
    choose(RecognitionBackend::cloud);
    auto view = makeView();
    ASSERT_TRUE(view->audioQualityPicker());
    view->audioQualityPicker()->chosen(1);
    EXPECT_EQ(m_config->recognition().cloudAudioQuality, RecognitionAudioQuality::kbps64);
    choose(RecognitionBackend::doubao);
    view->audioQualityPicker()->chosen(0);
    EXPECT_EQ(m_config->recognition().doubaoAudioQuality, RecognitionAudioQuality::kbps32);
    EXPECT_EQ(m_config->recognition().cloudAudioQuality, RecognitionAudioQuality::kbps64);
}

TEST_F(RecognitionSettingsViewTest, LockedWhileARecognitionOrABatchRuns)
{
    choose(RecognitionBackend::doubao);
    auto view = makeView();
    const auto expectLocked = [&](bool locked) {
        EXPECT_EQ(view->isRecognitionLocked(), locked);
        EXPECT_EQ(view->showsLockLabel(), locked);
        for (const auto backend : {RecognitionBackend::cloud, RecognitionBackend::doubao, RecognitionBackend::appleSpeech}) {
            RecognitionBackendCard *card = view->backendCard(backend);
            EXPECT_EQ(card->isEnabled(), !locked);
            EXPECT_EQ(card->drawnOpacity(), locked && backend != RecognitionBackend::doubao ? 0.55 : 1.0);
            EXPECT_EQ(card->toolTip().isEmpty(), !locked);
        }
    };
    expectLocked(false);

    startParkedRecognition();
    expectLocked(true);
    view->backendCard(RecognitionBackend::cloud)->click();
    EXPECT_EQ(m_config->recognition().backend, RecognitionBackend::doubao);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return *m_parked == 1; }, 20000));
    m_service->cancelActiveRecognitionNow();
    expectLocked(false);

    m_batch.running = true;
    Q_EMIT m_batch.changed();
    expectLocked(true);
    m_batch.running = false;
    Q_EMIT m_batch.changed();
    expectLocked(false);
}

// The page with each back end, and locked during a recognition, saved as PNG
// files into KADREL_SCREENSHOT_DIR for a person to look at (under Xvfb).
TEST_F(RecognitionSettingsViewTest, Screenshots)
{
    const QString directory = qEnvironmentVariable("KADREL_SCREENSHOT_DIR");
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    const auto before = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    QSettings defaults(m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    const AppleSpeechSupport support(SpeechModelCatalog(), &defaults, {QStringLiteral("en-US")});
    RecognitionSettings settings = m_config->recognition();
    settings.languageIdentifier = QStringLiteral("en-US");
    ASSERT_TRUE(m_config->setRecognition(settings));
    auto view = std::make_unique<RecognitionSettingsView>(
        RecognitionSettingsView::Sources{m_config.get(), m_service.get(), &m_batch, {}, &support});
    view->resize(720, 1000);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    for (const auto &[backend, name] : {std::pair{RecognitionBackend::cloud, "cloud"}, std::pair{RecognitionBackend::doubao, "doubao"},
                                        std::pair{RecognitionBackend::appleSpeech, "on-device"}}) {
        choose(backend);
        if (backend == RecognitionBackend::appleSpeech)
            AsyncTest::waitUntil([&] { return !view->availabilityText().contains(QStringLiteral("calculating")); }, 20000);
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->grab().save(QDir(directory).filePath(QStringLiteral("recognition-settings-%1.png").arg(QLatin1String(name)))));
    }
    choose(RecognitionBackend::doubao);
    startParkedRecognition();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->grab().save(QDir(directory).filePath(QStringLiteral("recognition-settings-locked.png"))));
    m_service->cancelActiveRecognitionNow();
    LocalizationStore::shared().setSelection(before);
}

} // namespace

namespace {

// The on-device language list and the model's status with its size, from a
// model folder laid out as the distribution installs it.
TEST_F(RecognitionSettingsViewTest, OnDeviceStatusNamesTheLanguageAndTheModelSize)
{
    QTemporaryDir models;
    ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(models.path()));
    QSettings defaults(m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    const AppleSpeechSupport support(SpeechModelCatalog({models.path()}), &defaults, {QStringLiteral("en-US")});
    choose(RecognitionBackend::appleSpeech);
    RecognitionSettings settings = m_config->recognition();
    settings.languageIdentifier = QStringLiteral("en-US");
    ASSERT_TRUE(m_config->setRecognition(settings));

    RecognitionSettingsView view({m_config.get(), m_service.get(), &m_batch, {}, &support,
                                  [](QString) -> QCoro::Task<std::optional<qint64>> { co_return qint64(15000); }});
    QComboBox *picker = view.languagePicker();
    ASSERT_TRUE(picker);
    EXPECT_GE(picker->findData(QStringLiteral("en-US")), 1);
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("en-US"));
    const QString size = QLocale(LocalizationStore::shared().activeLanguageID()).formattedDataSize(15000);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return view.availabilityText().contains(size); }, 10000))
        << view.availabilityText().toStdString();

    settings.languageIdentifier = QStringLiteral("zh-CN");
    ASSERT_TRUE(m_config->setRecognition(settings));
    EXPECT_EQ(view.availabilityText(), L10n::text(L10nKeys::Recognition::statusUnsupported));
}

} // namespace
