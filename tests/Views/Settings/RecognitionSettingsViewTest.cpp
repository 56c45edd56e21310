/*
 * Drives the recognition settings page against a real configuration store and subtitle service,
 * with scripted HTTP replies, in-memory credentials and temporary folders around them. A test
 * changes the settings through the store or through the page's own controls, then reads both
 * sides, since the page follows the store and writes back to it. On-device availability checks run
 * either on a worker or through promises that the test answers by hand, which makes late and
 * out-of-order answers repeatable. Settings chosen before the page is built decide its first
 * check, so the order of those two steps matters in many tests. A recognition that stays parked in
 * its polling sleep supplies the locked state.
 */
#include "Foundation/CancellableAwait.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LocalizationStore.h"
#include "Services/FFmpegRunner.h"
#include "Services/Recognition/DoubaoASRClient.h"
#include "Services/Speech/AppleSpeechSupport.h"
#include "Services/Speech/SpeechModelFixture.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/VideoService.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Settings/RecognitionBackendCard.h"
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
#include <QLabel>
#include <QLocale>
#include <QPromise>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Stands in for the service's sleep. The count goes up before the wait starts, so a test that sees
// 1 knows the polling loop has reached its pause. The parameters are taken by value because a
// coroutine's frame keeps its own copies, which then last as long as the wait does.
QCoro::Task<void> parkedSleep(std::shared_ptr<int> entered, CancellationToken token)
{
    ++*entered;
    auto forever = QCoro::sleepFor(24h);
    // The timer runs for 24 hours, far beyond any time limit used here, so a test gets out of this
    // wait by cancelling the token.
    co_await CancellableAwait::run(std::move(forever), token);
}

using Check = AppleSpeechSupport::AvailabilityCheck;
using Query = AppleSpeechSupport::AvailabilityQuery;
using Availability = AppleSpeechAvailability;

// On-device checks that wait until the test answers them, in any order.
struct HeldChecks {
    // Both lists grow together: promise i answers query i, and the length of `queries` is the
    // number of checks started so far.
    std::vector<Query> queries;
    std::vector<std::shared_ptr<QPromise<Check>>> promises;

    // The returned function writes into this object through `this`, so the object has to stay in
    // place and outlive every page that may still start a check. Tests declare it before the page
    // for that reason.
    std::function<QFuture<Check>(Query)> runner()
    {
        return [this](Query query) {
            queries.push_back(std::move(query));
            auto promise = std::make_shared<QPromise<Check>>();
            promise->start();
            // The list keeps the promise alive after this function returns. A QPromise destroyed
            // before it is finished cancels its future, and the page would then see a cancelled
            // check instead of one still running.
            promises.push_back(promise);
            return promise->future();
        };
    }
    void answer(std::size_t index, const Check &check)
    {
        // The result has to go in before finish(), because a finished future accepts no more
        // results. at() throws for an index whose check was not started, so a wrong index ends the
        // test instead of touching foreign memory.
        promises.at(index)->addResult(check);
        promises.at(index)->finish();
    }
};

// Returns once every event posted so far (a finished check's answer among them) was handled.
void handlePostedEvents()
{
    bool reached = false;
    // A queued call lines up behind the events already posted to this thread, so the flag turns
    // true after they were handled. Tests use this where they expect no change, since there is
    // then no condition to wait for.
    QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return reached; }, 20000));
}

// Shared setup for the page tests. The member order carries meaning: the service and its event
// stream come after the objects the service points to, so they are destroyed before them. The
// constructor body runs when the members already exist, which is why it can ask the peer for its
// port.
class RecognitionSettingsViewTest : public ::testing::Test
{
protected:
    RecognitionSettingsViewTest()
    {
        ConfigStore::Options options;
        options.folder = m_dir.path();
        // Credentials in memory and a temporary folder keep the tests away from the keyring and
        // the settings of whoever runs them.
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        m_config = std::make_unique<ConfigStore>(std::move(options));

        SubtitleService::Collaborators collaborators;
        collaborators.ffmpegRunner = &m_runner;
        collaborators.videoService = &m_videoService;
        // The client's session is bound to the port of the local fake peer, so replies come from
        // what a test has queued there.
        collaborators.asrClient = std::make_shared<DoubaoASRClient>(std::make_shared<StorageHttpSession>(m_peer.port()));
        collaborators.documents = &m_documents;
        collaborators.importer = &m_importer;
        SubtitleService::Options serviceOptions;
        // The requested duration is ignored and each sleep parks instead. The lambda holds its own
        // share of the counter rather than `this`, so the count stays valid for as long as a sleep
        // uses it.
        serviceOptions.sleep = [entered = m_parked](std::chrono::milliseconds, CancellationToken token) {
            return parkedSleep(entered, token);
        };
        m_service = std::make_unique<SubtitleService>(std::move(collaborators), std::move(serviceOptions));
        // The lock is a question put to the service and the batch at the moment of asking, not a
        // stored flag, so nothing has to clear it when a run ends. Either of the two being active
        // is enough.
        m_config->attachRecognitionLock([this] { return m_service->isBusy() || m_batch.running; });
    }

    // Reads the current settings, changes one field and writes them back, so a language or an
    // audio quality picked earlier in the test survives the switch. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    void choose(RecognitionBackend backend)
    {
        RecognitionSettings settings = m_config->recognition();
        settings.backend = backend;
        ASSERT_TRUE(m_config->setRecognition(settings));
    }
    std::unique_ptr<RecognitionSettingsView> makeView()
    {
        // Only the store, the service and the batch are supplied. Tests that need an account
        // store, speech support or held checks fill in Sources themselves. The page works with
        // plain pointers, so it has to be gone before the fixture is; a local in the test body is.
        return std::make_unique<RecognitionSettingsView>(
            RecognitionSettingsView::Sources{m_config.get(), m_service.get(), &m_batch, {}});
    }
    // A Doubao task left from an earlier run, polled until the test cancels it.
    void startParkedRecognition()
    {
        const QString video = m_dir.filePath(QStringLiteral("a.mp4"));
        // The record is saved before the request is made because the resume request carries the
        // video path, a key and storage settings but no task id; "rid" is found only in the
        // record.
        RecognitionTaskRecord record;
        record.taskId = QStringLiteral("rid");
        record.videoPath = video;
        record.createdAt = QDateTime::currentDateTimeUtc();
        EXPECT_FALSE(RecognitionTaskRepository().save(record, video));
        ASSERT_TRUE(TestMedia::makeClip(video, 1.0));
        // One reply is enough. After it the service goes into its sleep, and the parked sleep
        // keeps it from asking the peer a second time.
        m_peer.enqueue({200, {}, {{"X-Api-Status-Code", "20000001"}}});
        // Kept in a member so that the stream outlives this helper and the recognition is still
        // active when the test looks at the page.
        m_stream.emplace(m_service->recognize(
            {SubtitleRecognitionRequest::DoubaoResume{video, QStringLiteral("k"), StorageSettings{}}}));
    }

    // Declared first, hence destroyed last: the folder is removed after the stores that write into
    // it are gone.
    QTemporaryDir m_dir;
    std::unique_ptr<ConfigStore> m_config;
    FakeHttpPeer m_peer;
    FFmpegRunner m_runner{MediaToolTestSupport::systemTools()};
    VideoService m_videoService{MediaToolTestSupport::systemTools()};
    SubtitleDocumentRepository m_documents;
    RecognitionImporter m_importer{m_documents};
    // Number of times the service's sleep was entered. It is shared because the parked coroutine
    // holds it too.
    std::shared_ptr<int> m_parked = std::make_shared<int>(0);
    std::unique_ptr<SubtitleService> m_service;
    std::optional<SubtitleEventStream> m_stream;
    FakeBatchActivity m_batch;
};

// One page stays open through all three choices, which covers the switch from one set of sections
// to the next, while a new page per round covers the first build. The lists are compared whole, so
// order counts: from Doubao to on-device, four of the five sections go and "language" and "notes"
// take their place after "backend".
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
        // Asking every card, not just the chosen one, also shows that the card chosen in the round
        // before was released.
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
    // The store pointer is what adds the section: without it the cloud back end shows just
    // "backend" and "audioQuality". It is declared before the page, so it outlives it.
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
    // Connected after the back end was chosen and the page built, so the counter sees nothing but
    // what the clicks cause.
    QObject::connect(m_config.get(), &ConfigStore::recognitionChanged, [&] { ++changes; });
    view->backendCard(RecognitionBackend::doubao)->click();
    EXPECT_EQ(changes, 0);
    view->backendCard(RecognitionBackend::appleSpeech)->click();
    EXPECT_EQ(m_config->recognition().backend, RecognitionBackend::appleSpeech);
    EXPECT_EQ(view->shownSections(), (QStringList{"backend", "language", "notes"}));
}

// The page gets no speech support here, so the picker has two rows: row 0 for following the system
// and row 1 for the stored "fr-CA". The stored language is listed even though no model offers it;
// otherwise the picker could not show what is in force.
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
    // Emits the signal directly. QComboBox sends activated() for a user's choice but not for
    // setCurrentIndex(), so this is how a pick is played without opening the popup. Row 0 is
    // stored as an empty optional, not as an empty string.
    picker->activated(0);
    EXPECT_EQ(m_config->recognition().languageIdentifier, std::nullopt);
}

// Each back end keeps a quality of its own, and the one picker writes to whichever is chosen.
// Segment 1 gives 64 kbps for cloud; after the switch, segment 0 gives 32 kbps for Doubao, and the
// last check shows that the cloud value stayed at 64.
TEST_F(RecognitionSettingsViewTest, AudioQualityWritesThePickedBackEndsQuality)
{
    choose(RecognitionBackend::cloud);
    auto view = makeView();
    ASSERT_TRUE(view->audioQualityPicker());
    view->audioQualityPicker()->chosen(1);
    EXPECT_EQ(m_config->recognition().cloudAudioQuality, RecognitionAudioQuality::kbps64);
    choose(RecognitionBackend::doubao);
    // The picker is fetched again after the switch instead of being kept in a variable, so the
    // test does not rely on the page reusing the same widget.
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
            // While locked, the chosen Doubao card stays at full opacity and the other two are
            // drawn at 0.55, so the choice in force can still be read. Unlocked, the condition is
            // false for each card and all three give 1.0.
            EXPECT_EQ(card->drawnOpacity(), locked && backend != RecognitionBackend::doubao ? 0.55 : 1.0);
            EXPECT_EQ(card->toolTip().isEmpty(), !locked);
        }
    };
    expectLocked(false);

    startParkedRecognition();
    // Checked without turning the event loop: the page has to show the lock as soon as recognize()
    // has returned, before a click could get in between.
    expectLocked(true);
    view->backendCard(RecognitionBackend::cloud)->click();
    EXPECT_EQ(m_config->recognition().backend, RecognitionBackend::doubao);
    // Waits for the polling loop to be in its sleep, so the cancellation below ends a recognition
    // that has already had its reply. The lock is then expected to be gone at once, again without
    // a wait.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return *m_parked == 1; }, 20000));
    m_service->cancelActiveRecognitionNow();
    expectLocked(false);

    // The flag is set before the signal, because the page asks for the state when it hears the
    // signal. The other way round it would read the old value.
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
    // Without the variable the test is skipped, so an ordinary run writes no pictures.
    if (directory.isEmpty())
        GTEST_SKIP() << "KADREL_SCREENSHOT_DIR not set";
    QDir().mkpath(directory);
    // The localization store is shared by the whole process, so the selection is put back at the
    // end for the tests that follow. English is set before the page is built, and the wait below
    // looks for an English word.
    const auto before = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    QSettings defaults(m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    const AppleSpeechSupport support(SpeechModelCatalog(), &defaults, {QStringLiteral("en-US")});
    RecognitionSettings settings = m_config->recognition();
    settings.languageIdentifier = QStringLiteral("en-US");
    ASSERT_TRUE(m_config->setRecognition(settings));
    // No check function is given, so this page runs its own checks, unlike the second page built
    // further down.
    auto view = std::make_unique<RecognitionSettingsView>(
        RecognitionSettingsView::Sources{m_config.get(), m_service.get(), &m_batch, {}, &support});
    view->resize(720, 1000);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    for (const auto &[backend, name] : {std::pair{RecognitionBackend::cloud, "cloud"}, std::pair{RecognitionBackend::doubao, "doubao"},
                                        std::pair{RecognitionBackend::appleSpeech, "on-device"}}) {
        choose(backend);
        if (backend == RecognitionBackend::appleSpeech) {
            // While the check runs (held here until the picture is taken).
            HeldChecks held;
            // A second page whose check is held, because the first one could have its answer
            // before the picture is taken. The locals are destroyed in reverse order, so the page
            // goes before the checks it was using.
            RecognitionSettingsView::Sources sources{m_config.get(), m_service.get(), &m_batch, {}, &support};
            sources.checkAvailability = held.runner();
            RecognitionSettingsView checkingView(sources);
            checkingView.resize(720, 1000);
            checkingView.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&checkingView));
            EXPECT_TRUE(checkingView.isCheckingAvailability());
            EXPECT_TRUE(checkingView.grab().save(QDir(directory).filePath(QStringLiteral("recognition-settings-checking.png"))));
            held.answer(0, {Availability::ready(QStringLiteral("en-US"))});
            // Waits on the first page's own check, then for the size to replace the "calculating"
            // text. The outcome is not asserted: after 20 seconds the picture is taken with
            // whatever the page shows.
            AsyncTest::waitUntil([&] {
                return !view->isCheckingAvailability() && !view->availabilityText().contains(QStringLiteral("calculating"));
            }, 20000);
        }
        // Lets pending layout and paint events run, so the picture shows the sections of the back
        // end just chosen.
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->grab().save(QDir(directory).filePath(QStringLiteral("recognition-settings-%1.png").arg(QLatin1String(name)))));
    }
    // The back end has to be switched before the recognition starts, since the cards cannot be
    // used to change it once the lock holds.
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

    // The size function answers 15000 bytes right away instead of measuring the folder, so the
    // expected text does not depend on how large the written model is. No check function is given,
    // so the real check looks at the model folder.
    RecognitionSettingsView view({m_config.get(), m_service.get(), &m_batch, {}, &support,
                                  [](QString) -> QCoro::Task<std::optional<qint64>> { co_return qint64(15000); }});
    QComboBox *picker = view.languagePicker();
    ASSERT_TRUE(picker);
    // Row 0 is the entry for following the system, so a language found in the list has an index of
    // at least 1.
    EXPECT_GE(picker->findData(QStringLiteral("en-US")), 1);
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("en-US"));
    // Formatted with the active language, as the test does not fix one; a decimal sign or unit
    // written differently there would otherwise make the comparison fail.
    const QString size = QLocale(LocalizationStore::shared().activeLanguageID()).formattedDataSize(15000);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return view.availabilityText().contains(size); }, 10000))
        << view.availabilityText().toStdString();

    // The folder holds an English model only, so a Chinese choice has to replace the ready status
    // by the unsupported one on the page already open.
    settings.languageIdentifier = QStringLiteral("zh-CN");
    ASSERT_TRUE(m_config->setRecognition(settings));
    const QString unsupported = L10n::text(L10nKeys::Recognition::statusUnsupported);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return view.availabilityText() == unsupported; }, 20000))
        << view.availabilityText().toStdString();
}

} // namespace

namespace {

// Adds to the base fixture what the availability tests share: English texts, the on-device back
// end and "en-US" stored before a page exists, so the first check asks for that language. Each
// page built here counts its size measurements, which tells whether a ready answer was acted on or
// dropped.
class RecognitionAvailabilityCheckTest : public RecognitionSettingsViewTest
{
protected:
    void SetUp() override
    {
        m_language = LocalizationStore::shared().selection();
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
        choose(RecognitionBackend::appleSpeech);
        chooseLanguage(QStringLiteral("en-US"));
    }
    // GoogleTest runs TearDown after a fatal failure in the test body too, so the process-wide
    // language is restored in either case.
    void TearDown() override { LocalizationStore::shared().setSelection(m_language); }

    void chooseLanguage(const QString &identifier)
    {
        RecognitionSettings settings = m_config->recognition();
        settings.languageIdentifier = identifier;
        ASSERT_TRUE(m_config->setRecognition(settings));
    }
    // The page over `support`, its checks held by `held` (null: run on a worker).
    std::unique_ptr<RecognitionSettingsView> makeCheckingView(const AppleSpeechSupport &support, HeldChecks *held)
    {
        RecognitionSettingsView::Sources sources{m_config.get(), m_service.get(), &m_batch, {}, &support};
        sources.modelSize = [this](QString) -> QCoro::Task<std::optional<qint64>> {
            // The count shows when the page asks for a size: once for a ready answer that is
            // shown, not at all for an unsupported or superseded one.
            ++m_sizeMeasurements;
            co_return qint64(15000);
        };
        if (held)
            sources.checkAvailability = held->runner();
        return std::make_unique<RecognitionSettingsView>(std::move(sources));
    }
    QStringList remembered() { return m_defaults.value(AppleSpeechSupport::readyLocalesKey).toStringList(); }

    // Looked up at each call rather than stored, because the text depends on the language that
    // SetUp selects.
    static QString checking() { return L10n::text(L10nKeys::Recognition::statusChecking); }
    static QString unsupported() { return L10n::text(L10nKeys::Recognition::statusUnsupported); }

    LocalizationStore::Selection m_language = LocalizationStore::Selection::system();
    // Base class members exist before those of a derived class, so the base's folder can be used
    // in this initializer.
    QSettings m_defaults{m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat};
    // Empty until a test writes a model into it. Tests that answer checks by hand leave it empty,
    // so a ready status there can come only from the answer.
    QTemporaryDir m_models;
    int m_sizeMeasurements = 0;
};

// With the check on a worker, the page opens in the checking state and shows
// the answer once it arrives.
TEST_F(RecognitionAvailabilityCheckTest, ThePageShowsCheckingFirstThenTheAnswerFromTheWorker)
{
    ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(m_models.path()));
    const AppleSpeechSupport support(SpeechModelCatalog({m_models.path()}), &m_defaults, {QStringLiteral("en-US")});
    auto view = makeCheckingView(support, nullptr);
    view->resize(640, 900);
    view->show();
    // There is no race with the worker here: its answer reaches the page through the event loop,
    // which has not been turned since the page was built.
    EXPECT_TRUE(view->isCheckingAvailability());
    EXPECT_EQ(view->availabilityText(), checking());

    const QString size = QLocale(QStringLiteral("en")).formattedDataSize(15000);
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return view->availabilityText().contains(size); }, 20000))
        << view->availabilityText().toStdString();
    EXPECT_FALSE(view->isCheckingAvailability());
    EXPECT_EQ(m_sizeMeasurements, 1);
    EXPECT_EQ(remembered(), QStringList{QStringLiteral("en-US")});
}

// What the worker found goes into the remembered list back on this thread,
// with the values the check on this thread writes.
TEST_F(RecognitionAvailabilityCheckTest, TheAnswerIsRecordedInTheDefaultsOnTheInterfaceThread)
{
    const AppleSpeechSupport support(SpeechModelCatalog({m_models.path()}), &m_defaults, {QStringLiteral("en-US")});
    HeldChecks held;
    auto view = makeCheckingView(support, &held);
    ASSERT_EQ(held.queries.size(), 1u);
    EXPECT_EQ(held.queries[0].languageIdentifier, std::optional<QString>(QStringLiteral("en-US")));
    EXPECT_TRUE(view->isCheckingAvailability());
    // Changed while the check is still out. The expected result holds both "en-US" and "fr-FR", so
    // the list is read when the answer arrives; a copy taken at the start of the check would lose
    // "fr-FR".
    m_defaults.setValue(AppleSpeechSupport::readyLocalesKey, QStringList{QStringLiteral("fr-FR")});

    held.answer(0, {Availability::ready(QStringLiteral("en-US")), QStringLiteral("en-US")});
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !view->isCheckingAvailability(); }, 20000));
    EXPECT_EQ(remembered(), (QStringList{QStringLiteral("en-US"), QStringLiteral("fr-FR")}));
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return m_sizeMeasurements == 1; }, 20000));
}

// Only the latest check reaches the screen: a second language, or another back
// end, supersedes a check still running.
TEST_F(RecognitionAvailabilityCheckTest, ALaterCheckSupersedesOneStillRunning)
{
    const AppleSpeechSupport support(SpeechModelCatalog({m_models.path()}), &m_defaults, {QStringLiteral("en-US")});
    HeldChecks held;
    auto view = makeCheckingView(support, &held);
    // The second check starts inside the settings change, without waiting for the first. From here
    // on, index 0 is the outdated "en-US" check and index 1 the current "zh-CN" one.
    chooseLanguage(QStringLiteral("zh-CN"));
    ASSERT_EQ(held.queries.size(), 2u);
    EXPECT_EQ(held.queries[1].languageIdentifier, std::optional<QString>(QStringLiteral("zh-CN")));
    EXPECT_EQ(view->availabilityText(), checking());

    held.answer(1, {Availability::unsupportedLocale()});
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return view->availabilityText() == unsupported(); }, 20000));
    // The first check answers last: its finding is remembered, its status not shown.
    held.answer(0, {Availability::ready(QStringLiteral("en-US")), QStringLiteral("en-US")});
    handlePostedEvents();
    EXPECT_EQ(view->availabilityText(), unsupported());
    EXPECT_FALSE(view->isCheckingAvailability());
    // The late "en-US" answer said ready, yet no size was measured: a superseded answer starts
    // none of the work that follows a shown one.
    EXPECT_EQ(m_sizeMeasurements, 0);
    EXPECT_EQ(remembered(), QStringList{QStringLiteral("en-US")});

    // A change of the settings that leaves the language alone starts no check.
    m_config->updateRecognitionAudioQuality(RecognitionBackend::cloud, RecognitionAudioQuality::kbps64);
    EXPECT_EQ(held.queries.size(), 2u);

    // Another back end while a check runs: the status goes, the late answer is dropped.
    chooseLanguage(QStringLiteral("en-GB"));
    ASSERT_EQ(held.queries.size(), 3u);
    choose(RecognitionBackend::doubao);
    EXPECT_TRUE(view->availabilityText().isEmpty());
    EXPECT_FALSE(view->isCheckingAvailability());
    // This answer carries a ready status for a back end that is no longer chosen. The page must
    // stay blank, so the test drains the event queue and checks that nothing moved.
    held.answer(2, {Availability::ready(QStringLiteral("en-US"))});
    handlePostedEvents();
    EXPECT_TRUE(view->availabilityText().isEmpty());
    EXPECT_EQ(m_sizeMeasurements, 0);

    // Back to on-device: a fresh check.
    choose(RecognitionBackend::appleSpeech);
    // The query list reaches four: "en-US", "zh-CN", "en-GB", and "en-GB" again. The third check's
    // answer is not reused, even though the language is the same.
    ASSERT_EQ(held.queries.size(), 4u);
    EXPECT_EQ(view->availabilityText(), checking());
    held.answer(3, {Availability::resourceDownloadRequired(QStringLiteral("en-US"))});
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !view->isCheckingAvailability(); }, 20000));
    // The wording is left open; it only has to be a real status, neither the checking text nor an
    // empty line.
    EXPECT_NE(view->availabilityText(), checking());
    EXPECT_FALSE(view->availabilityText().isEmpty());
}

// An answer that arrives after the page (and its support) went away reaches nobody.
TEST_F(RecognitionAvailabilityCheckTest, AnAnswerAfterThePageIsGoneDoesNoHarm)
{
    {
        const AppleSpeechSupport support(SpeechModelCatalog({m_models.path()}), &m_defaults, {QStringLiteral("en-US")});
        HeldChecks held;
        auto view = makeCheckingView(support, &held);
        ASSERT_EQ(held.queries.size(), 1u);
        // The page goes first and the answer comes after it, while the checks and the support
        // still exist. Unlike a superseded answer, which a living page still remembers, this one
        // must leave the defaults untouched.
        view.reset();
        held.answer(0, {Availability::ready(QStringLiteral("en-US")), QStringLiteral("en-US")});
        handlePostedEvents();
        EXPECT_TRUE(remembered().isEmpty());
        EXPECT_EQ(m_sizeMeasurements, 0);
    }
    // The same with the check on a worker: the page and the support are gone
    // before the worker ends; the worker holds copies of what it reads.
    ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(m_models.path()));
    // Repeated because the timing differs from run to run: the worker may be waiting, reading the
    // folder or finished when the page and the support go away.
    for (int round = 0; round < 20; ++round) {
        auto support = std::make_unique<AppleSpeechSupport>(SpeechModelCatalog({m_models.path()}), &m_defaults,
                                                            QStringList{QStringLiteral("en-US")});
        auto view = makeCheckingView(*support, nullptr);
        view.reset();
        support.reset();
    }
    // The order matters: first the workers end and have posted their answers, then the queue is
    // emptied. Draining it first could miss an answer posted a moment later.
    QThreadPool::globalInstance()->waitForDone();
    handlePostedEvents();
    EXPECT_EQ(m_sizeMeasurements, 0);
}

} // namespace

namespace {

// The languages to choose from come with the first check, from its worker:
// building the page reads no model folder on the interface thread.
TEST_F(RecognitionAvailabilityCheckTest, TheLanguagesComeFromTheCheckOnItsWorker)
{
    ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(m_models.path()));
    const AppleSpeechSupport support(SpeechModelCatalog({m_models.path()}), &m_defaults, {QStringLiteral("en-US")});
    // Chosen before the page is built and not among the installed models, so the picker has to
    // keep a stored language that the list from the worker does not contain.
    chooseLanguage(QStringLiteral("fr-CA"));
    HeldChecks held;
    auto view = makeCheckingView(support, &held);
    QComboBox *picker = view->languagePicker();
    ASSERT_TRUE(picker);
    ASSERT_EQ(held.queries.size(), 1u);
    EXPECT_TRUE(held.queries[0].listsLocales);
    EXPECT_TRUE(view->isListingLanguages());
    EXPECT_TRUE(remembered().isEmpty()) << "the installed model was looked at on the interface thread";
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemData(1).toString(), QStringLiteral("fr-CA"));
    EXPECT_EQ(picker->currentIndex(), 1);

    Check found;
    // Runs the real query on another thread while the page still waits on its held promise. The
    // thread gets a copy of the query, and join() makes `found` readable here afterwards.
    std::thread worker([query = held.queries[0], &found] { found = query.run(); });
    worker.join();
    ASSERT_TRUE(found.localeOptions);
    ASSERT_EQ(found.localeOptions->size(), 1u);
    EXPECT_EQ(found.installedLocales, QStringList{QStringLiteral("en-US")});
    EXPECT_TRUE(remembered().isEmpty()) << "the worker writes no defaults";

    held.answer(0, found);
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !view->isListingLanguages(); }, 20000));
    EXPECT_EQ(remembered(), QStringList{QStringLiteral("en-US")});
    // Three rows now: 0 follows the system, 1 is the installed "en-US", 2 the stored "fr-CA". The
    // selection moves from row 1 to row 2 with its language instead of staying at the old index.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemData(1).toString(), QStringLiteral("en-US"));
    EXPECT_EQ(picker->itemText(1), found.localeOptions->front().displayName);
    EXPECT_EQ(picker->itemData(2).toString(), QStringLiteral("fr-CA"));
    EXPECT_EQ(picker->currentIndex(), 2) << "the stored language stays chosen";

    // Once listed, the next check only checks.
    chooseLanguage(QStringLiteral("en-US"));
    ASSERT_EQ(held.queries.size(), 2u);
    EXPECT_FALSE(held.queries[1].listsLocales);
    // With "en-US" stored, "fr-CA" has no reason to be listed any more: it was neither installed
    // nor chosen, so the picker goes back to two rows.
    EXPECT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->currentIndex(), 1);
}

} // namespace

// Where no keyring service answers, a typed key lives only until quit; the
// page where keys are typed says so once a key could not be stored, and never
// while the keyring keeps them.
TEST(RecognitionKeyringNoteTest, SaysThatKeysAreKeptOnlyUntilQuitWhenTheKeyringRefusesThem)
{
    LocalizationStore &localization = LocalizationStore::shared();
    const auto before = localization.selection();
    localization.setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    for (const bool keyring : {false, true}) {
        SCOPED_TRACE(keyring ? "keyring" : "no keyring");
        QTemporaryDir dir;
        auto credentials = std::make_shared<InMemoryCredentialStore>();
        credentials->unavailable = !keyring;
        ConfigStore::Options options;
        options.folder = dir.path();
        options.credentials = credentials;
        ConfigStore config(std::move(options));
        // The page is built here without a service and without a batch; both pointers are null.
        RecognitionSettingsView view(RecognitionSettingsView::Sources{&config, nullptr, nullptr, {}});
        EXPECT_FALSE(view.showsKeyringNote());

        APIConfig api = config.apiConfig();
        api.apiKey = QStringLiteral("typed-key");
        config.setAPIConfig(api);
        // Forces the pending save now, so the test does not depend on how long the store delays
        // its writes.
        config.flushPendingSave();
        ASSERT_TRUE(AsyncTest::waitUntil(
            [&] { return credentials->operations.contains(QStringLiteral("write doubao.apiKey")); }, 20000));
        // With a keyring, the test first waits for the key to be stored; only then does a note
        // that is still hidden prove something. Without one, the note itself is what it waits for.
        if (keyring) {
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return credentials->items.contains(QStringLiteral("doubao.apiKey")); },
                                             20000));
            EXPECT_FALSE(view.showsKeyringNote());
        } else {
            ASSERT_TRUE(AsyncTest::waitUntil([&] { return view.showsKeyringNote(); }, 20000));
            const auto *note = view.findChild<QLabel *>(QStringLiteral("keyringNote"));
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->text(), L10n::text(L10nPlatformKeys::Credentials::notKept));
            // If the lookup gave back the key for a text that has no translation, the comparison
            // above would hold on both sides. This line makes sure that a real sentence is shown.
            EXPECT_NE(note->text(), QStringLiteral("platform.credentials.notKept"));
            // A page opened later still says it.
            RecognitionSettingsView later(RecognitionSettingsView::Sources{&config, nullptr, nullptr, {}});
            // The second page was not there when the write failed, so it has to learn of the
            // failure from the store, not from a signal.
            EXPECT_TRUE(later.showsKeyringNote());
        }
    }
    localization.setSelection(before);
}
