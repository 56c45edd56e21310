/*
 * Takes the subtitle store through whole recognition runs: refused and accepted starts, events,
 * endings, cancelling, quitting, resuming a saved task and keeping a result the disk refused. The
 * stores, the configuration and the document repository are real and work in a temporary folder,
 * while the player, the runner, the batch and the cloud client are fakes that the tests steer. A
 * test puts events into the channel of a run, and the store handles them when the event loop
 * turns, so checks on their effect first wait for a condition or a signal. Cancelling and
 * starting, in contrast, show in the store at once.
 */
#include "Foundation/CancellationError.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Models/Subtitle/SubtitleDocumentNotSaved.h"
#include "Services/Cloud/CloudAPIError.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Recognition/RecognitionTaskRepository.h"
#include "Services/Storage/StorageError.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Stores/BatchActivity.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/SettingsRouter.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleRecognitionRunner.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Subtitle/SubtitleUICommands.h"
#include "Stores/ToastStore.h"
#include "support/AsyncTest.h"
#include "support/BackgroundTaskFakes.h"
#include "support/CutPointStoreFakes.h"
#include "support/FakeRecognitionRunner.h"
#include "support/InMemoryCredentialStore.h"
#include "support/ScriptedCloudClient.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Trigger = RecognitionCancelPlanner::Trigger;
using ConfirmKind = RecognitionCancelPlanner::ConfirmKind;
using Outcome = RecognitionCancelResult::Outcome;

// The text is also the id of the only cue, so documents made from different texts differ in their
// cues, and comparing cues is enough to tell which one the store holds.
SubtitleDocument documentWith(const QString &text)
{
    SubtitleCue cue;
    cue.id = text;
    cue.startMs = 0;
    cue.endMs = 1000;
    cue.text = text;
    SubtitleDocument document;
    document.cues = {cue};
    return document;
}

// The total is fixed at 6, so a line for step 1 is read back from the store as the pair (1, 6).
SubtitleLogEntry logLine(int step, const QString &message)
{
    SubtitleLogEntry entry;
    entry.step = step;
    entry.totalSteps = 6;
    entry.message = message;
    return entry;
}

// Both values are optional because a state may arrive without a status or without points, and no
// points is not the same as 0 points.
SubtitleCloudState cloudAt(std::optional<CloudTaskStatus> status, std::optional<qint64> frozen)
{
    SubtitleCloudState state;
    state.status = status;
    state.frozenPoints = frozen;
    return state;
}

// The task id is the same for every record; the resume tests vary the back end and look at the
// kind of request it leads to.
RecognitionTaskRecord recordFor(RecognitionBackend backend, const QString &videoPath)
{
    RecognitionTaskRecord record;
    record.backend = backend;
    record.taskId = QStringLiteral("task-7");
    record.videoPath = videoPath;
    return record;
}

// The members are public because the case tables hold lambdas that get the fixture by reference to
// this class. A test derived from it could not reach protected members through such a reference.
class SubtitleRecognitionTest : public ::testing::Test
{
public:
    // Messages are compared in one loaded language, whatever an earlier test of
    // this program left selected.
    LocalizationStore::Selection language = LocalizationStore::shared().selection();
    // Puts back the selection read when the fixture was made, since the localization store is
    // shared by every test in the program.
    void TearDown() override { LocalizationStore::shared().setSelection(language); }

    void SetUp() override
    {
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
        video = folder.filePath(QStringLiteral("clip.mp4"));
        otherVideo = folder.filePath(QStringLiteral("other.mp4"));
        // Empty files are enough: the recognition is a fake and the length of the video is set by
        // hand below.
        for (const QString &path : {video, otherVideo}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        player.path = video;
        player.length = 600;
        cuts = std::make_unique<CutPointStore>(&player, std::make_shared<RecordingRepository>());
        ConfigStore::Options options;
        options.folder = folder.filePath(QStringLiteral("config"));
        options.credentials = std::make_shared<InMemoryCredentialStore>();
        config = std::make_unique<ConfigStore>(std::move(options));
        cloud = std::make_unique<CloudAccountStore>(&client, std::nullopt, std::nullopt, std::nullopt, true);
        store = std::make_unique<SubtitleStore>(repository);
        // The subtitle store gets the player, the cut points and the configuration first and the
        // recognition services after them. The cut-point store is then told about the subtitle
        // store, so the two know each other before a test begins.
        store->attach(&player, cuts.get(), config.get());
        store->attachRecognition(&runner, cloud.get(), &batch);
        cuts->attachSubtitleStore(store.get());
    }

    // Writes only when the back end really changes. The left side of the || accepts an unchanged
    // one, so the ASSERT does not depend on what setRecognition() returns for equal settings.
    void useBackend(RecognitionBackend backend)
    {
        RecognitionSettings settings = config->recognition();
        settings.backend = backend;
        ASSERT_TRUE(backend == config->recognition().backend || config->setRecognition(settings));
    }
    // Replaces the whole cloud configuration. The key is stored as given, blanks included, which
    // lets tests check where it gets trimmed.
    void configureCloud(const QString &key = QStringLiteral("cloud-key"), bool accepted = true)
    {
        config->setCloud(CloudConfig{key, accepted});
    }
    // Both parts are written every time, also when they are to be missing, so a case in a table
    // does not inherit a key or a bucket from the case before.
    void configureDoubao(bool withKey = true, bool withStorage = true)
    {
        config->setAPIConfig(APIConfig{withKey ? QStringLiteral("doubao-key") : QString(), false});
        StorageSettings storage;
        if (withStorage)
            storage.tos = TOSConfig{QStringLiteral("id"), QStringLiteral("secret"), QStringLiteral("cn"),
                                    QStringLiteral("bucket"), QString()};
        config->setStorage(storage);
    }
    // A run of `backend` in progress, its events consumed by the store.
    std::shared_ptr<FakeRecognitionRunner::Started> startRun(RecognitionBackend backend)
    {
        useBackend(backend);
        if (backend == RecognitionBackend::doubao)
            configureDoubao();
        if (backend == RecognitionBackend::cloud) {
            configureCloud();
            // A cloud run takes two steps: the first call only opens the preview, and confirming
            // it starts the run. The other back ends start with the first call.
            store->recognizeSubtitles();
            store->confirmCloudPreflight();
        } else {
            store->recognizeSubtitles();
        }
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(store->isRecognizing());
        return runner.last();
    }
    // Moves the running cloud task to `status` with `frozen` points held.
    void reachCloudStatus(const std::shared_ptr<FakeRecognitionRunner::Started> &run, CloudTaskStatus status, qint64 frozen)
    {
        run->channel->yield(SubtitleEvent{cloudAt(status, frozen)});
        // The session is tested before it is read, because it disappears when a run ends and the
        // condition is tried again and again while the loop turns.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->session() && store->session()->status == status; }));
    }
    // Queues the events and then closes the channel, so the store sees them all before the end.
    // Without an error the stream simply finishes; with one, the consumer gets it after the last
    // event.
    void sendAndEnd(const std::shared_ptr<FakeRecognitionRunner::Started> &run, std::vector<SubtitleEvent> events,
                    std::exception_ptr error = nullptr)
    {
        for (SubtitleEvent &event : events)
            run->channel->yield(std::move(event));
        run->channel->finish(error);
    }
    // Lets queued event-loop work run; every wait in these tests is on a condition.
    static void drainEvents() { AsyncTest::waitUntil([] { return false; }, 50); }

    QTemporaryDir folder;
    QString video;
    QString otherVideo;
    FakePlayback player;
    FakeRecognitionRunner runner;
    FakeBatchActivity batch;
    ScriptedCloudClient client;
    // Shared with the subtitle store, so a test can put a document on disk as an earlier session
    // would have left it, or read back what the store wrote.
    std::shared_ptr<SubtitleDocumentRepository> repository = std::make_shared<SubtitleDocumentRepository>();
    std::unique_ptr<CutPointStore> cuts;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<CloudAccountStore> cloud;
    // Declared last and so destroyed first, before the player, the runner, the batch and the
    // stores whose addresses it was given in SetUp().
    std::unique_ptr<SubtitleStore> store;
};

// --- Start ---------------------------------------------------------------------------

TEST_F(SubtitleRecognitionTest, StartIsRefusedOrMadeByTheChecksOfTheBackend)
{
    // An empty configure function means that the case needs no settings of its own. The refusal is
    // kept as a key and turned into text only when it is compared.
    struct Case {
        const char *name;
        RecognitionBackend backend;
        bool videoOpen;
        std::function<void(SubtitleRecognitionTest &)> configure;
        std::optional<L10nKey> refusal; // none: a run starts
    };
    const std::vector<Case> cases = {
        {"no video", RecognitionBackend::appleSpeech, false, {}, L10nKeys::Message::needVideo},
        {"cloud without key", RecognitionBackend::cloud, true, [](auto &t) { t.configureCloud(QString()); },
         L10nKeys::Cloud::gateMissingAPIKey},
        {"cloud key of spaces", RecognitionBackend::cloud, true,
         [](auto &t) { t.configureCloud(QStringLiteral(" \n\t ")); }, L10nKeys::Cloud::gateMissingAPIKey},
        {"doubao without key", RecognitionBackend::doubao, true, [](auto &t) { t.configureDoubao(false, true); },
         L10nKeys::Message::needAPIKey},
        {"doubao without storage", RecognitionBackend::doubao, true, [](auto &t) { t.configureDoubao(true, false); },
         L10nKeys::Message::needStorage},
        {"doubao complete", RecognitionBackend::doubao, true, [](auto &t) { t.configureDoubao(); }, std::nullopt},
        {"on-device: nothing checked", RecognitionBackend::appleSpeech, true, {}, std::nullopt},
    };
    // An earlier run's log stays after a refusal.
    auto earlier = startRun(RecognitionBackend::appleSpeech);
    // The spy is made before the run is ended, and wait() turns the event loop in which the store
    // handles the queued line and the end of the stream.
    QSignalSpy ended(store.get(), &SubtitleStore::recognizingChanged);
    sendAndEnd(earlier, {SubtitleEvent{logLine(3, QStringLiteral("earlier"))}});
    ASSERT_TRUE(ended.wait(20000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the call, so that a refusal can be shown to leave both the log and the
        // number of runs as they were.
        const QList<SubtitleLogEntry> logsBefore = store->subtitleLogs();
        const std::size_t runsBefore = runner.runs.size();
        player.path = c.videoOpen ? video : QString();
        useBackend(c.backend);
        if (c.configure)
            c.configure(*this);
        store->recognizeSubtitles();
        if (c.refusal) {
            ASSERT_TRUE(store->recognizeResult());
            EXPECT_FALSE(store->recognizeResult()->success);
            // The message has to be the one for this very check; a failure alone would also pass
            // if the wrong rule had refused.
            EXPECT_EQ(store->recognizeResult()->errorMessage, L10n::text(*c.refusal));
            EXPECT_TRUE(store->isLogDialogVisible());
            EXPECT_FALSE(store->isRecognizing());
            EXPECT_FALSE(store->session());
            EXPECT_EQ(store->subtitleLogs(), logsBefore);
            EXPECT_EQ(runner.runs.size(), runsBefore);
        } else {
            EXPECT_TRUE(store->isRecognizing());
            EXPECT_TRUE(store->isLogDialogVisible());
            // A start that is accepted drops the lines of the run before, in contrast to a
            // refusal, which keeps them.
            EXPECT_TRUE(store->subtitleLogs().isEmpty());
            EXPECT_FALSE(store->recognizeResult());
            ASSERT_EQ(runner.runs.size(), runsBefore + 1);
            EXPECT_EQ(runner.last()->request.videoPath(), video);
            ASSERT_TRUE(store->session());
            EXPECT_EQ(store->session()->backend, c.backend);
            // Closing the log also stops the run, so the next case starts from an idle store.
            store->closeLogDialog();
        }
    }
    // Run 0 is the earlier on-device run. Refused cases add none, so run 1 is the complete Doubao
    // case, the first in the table to start.
    const auto *doubao = std::get_if<SubtitleRecognitionRequest::Doubao>(&runner.runs[1]->request.job);
    ASSERT_TRUE(doubao);
    EXPECT_EQ(doubao->apiKey, QStringLiteral("doubao-key"));
    EXPECT_EQ(doubao->audioQuality, config->recognition().doubaoAudioQuality);
}

TEST_F(SubtitleRecognitionTest, CloudPreviewCarriesTheFiguresOfTheMomentAndTheLimit)
{
    useBackend(RecognitionBackend::cloud);
    // The key has blanks around it, but the account below is filed under the bare key. The 500
    // points are found only if the preview trims the key before looking them up.
    configureCloud(QStringLiteral(" cloud-key "), false);
    struct Case {
        const char *name;
        std::optional<CloudPricing> pricing;
        double seconds;
        bool previewed;
        std::optional<qint64> durationMs, estimate, perMinute, available;
    };
    CloudPricing priced;
    // 10 points a minute and a limit of 120,000 ms: two minutes are still allowed, and one
    // millisecond more is not.
    priced.billing.pointsPerMinute = 10;
    priced.billing.maxDurationMs = 120'000;
    CloudPricing free = priced;
    free.billing.pointsPerMinute = 0;
    // Lengths become whole milliseconds before anything is compared: 61.0005 s is 61,000.5 ms and
    // gives 61,001. Points are counted by started minutes, so 60.5 s costs 2 times 10. A rate of 0
    // leaves out the estimate and the rate but still shows the points available.
    const std::vector<Case> cases = {
        {"no price list: five hours allowed", std::nullopt, 18'000.0, true, 18'000'000, {}, {}, {}},
        {"no price list: one millisecond more", std::nullopt, 18'000.001, false, {}, {}, {}, {}},
        {"halves round away from zero", std::nullopt, 61.0005, true, 61'001, {}, {}, {}},
        {"price list: at its limit", priced, 120.0, true, 120'000, 20, 10, 500},
        {"price list: started minute billed", priced, 60.5, true, 60'500, 20, 10, 500},
        {"price list: above its limit", priced, 120.001, false, {}, {}, {}, {}},
        {"a rate of 0 gives no figures", free, 30.0, true, 30'000, {}, {}, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the preview or the failure left by the case before, so what is checked below
        // belongs to this one.
        store->cancelCloudPreflight();
        store->closeLogDialog();
        // The cases without a price list come first, because a refresh leaves its figures in the
        // account store and no later step takes them out again.
        if (c.pricing) {
            client.pricingAnswer = *c.pricing;
            CloudAccount account;
            account.availablePoints = 500;
            client.accounts[QStringLiteral("cloud-key")] = account;
            AsyncTest::run(cloud->refresh(QStringLiteral("cloud-key")));
        }
        player.length = c.seconds;
        store->recognizeSubtitles();
        EXPECT_TRUE(runner.runs.empty()) << "a preview never starts a run";
        if (!c.previewed) {
            EXPECT_FALSE(store->pendingCloudPreflight());
            ASSERT_TRUE(store->recognizeResult());
            // Without a price list the limit is five hours, 5 times 3,600,000 ms. The message must
            // name the limit that was really applied.
            const qint64 limit = c.pricing ? c.pricing->billing.maxDurationMs : 18'000'000;
            EXPECT_EQ(store->recognizeResult()->errorMessage,
                      L10n::text(L10nKeys::CloudError::durationTooLong,
                                 {TimeUtils::formatDurationColon(c.seconds),
                                  TimeUtils::formatDurationColon(double(limit) / 1000.0)}));
            continue;
        }
        const std::optional<CloudPreflightContext> context = store->pendingCloudPreflight();
        ASSERT_TRUE(context);
        EXPECT_EQ(context->videoPath, video);
        EXPECT_EQ(context->durationMs, c.durationMs);
        EXPECT_EQ(context->estimatePoints, c.estimate);
        EXPECT_EQ(context->pointsPerMinute, c.perMinute);
        EXPECT_EQ(context->availablePoints, c.available);
        EXPECT_TRUE(context->requiresPrivacyConsent);
        // Asking again gives a new preview.
        store->recognizeSubtitles();
        ASSERT_TRUE(store->pendingCloudPreflight());
        // The id is what tells two previews apart, since nothing else changed between the two
        // calls.
        EXPECT_NE(store->pendingCloudPreflight()->id, context->id);
    }
}

TEST_F(SubtitleRecognitionTest, ConfirmingThePreviewGivesTheConsentAndStartsTheCloudRun)
{
    useBackend(RecognitionBackend::cloud);
    // With no preview open there is no request to start, so confirming has to be harmless.
    store->confirmCloudPreflight();
    EXPECT_TRUE(runner.runs.empty()) << "nothing pending, nothing starts";

    for (bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "consent given before" : "consent asked");
        // On the second pass this stops the run that the first one started, so the preview again
        // opens from an idle store.
        store->closeLogDialog();
        configureCloud(QStringLiteral(" cloud-key\n"), accepted);
        // Made after the configuration was set up, so it counts only what confirming writes: one
        // change when the consent is new, none when it was given before.
        QSignalSpy cloudWrites(config.get(), &ConfigStore::cloudChanged);
        store->recognizeSubtitles();
        ASSERT_TRUE(store->pendingCloudPreflight());
        EXPECT_EQ(store->pendingCloudPreflight()->requiresPrivacyConsent, !accepted);
        store->confirmCloudPreflight();
        EXPECT_FALSE(store->pendingCloudPreflight());
        EXPECT_TRUE(config->cloud().hasAcceptedPrivacy);
        // Saving the consent must not alter the key as the user typed it. The trimmed form is used
        // for the request only, as checked below.
        EXPECT_EQ(config->cloud().apiKey, QStringLiteral(" cloud-key\n"));
        EXPECT_EQ(cloudWrites.count(), accepted ? 0 : 1);
        ASSERT_TRUE(runner.last());
        const auto *request = std::get_if<SubtitleRecognitionRequest::Cloud>(&runner.last()->request.job);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->apiKey, QStringLiteral("cloud-key"));
        EXPECT_EQ(request->videoPath, video);
    }
}

TEST_F(SubtitleRecognitionTest, TheBackendIsSwitchedOnlyWhenIdleAndDifferent)
{
    useBackend(RecognitionBackend::doubao);
    // Choosing the back end already in use is no switch, and the answer is false although nothing
    // is in the way.
    EXPECT_FALSE(store->setRecognitionBackend(RecognitionBackend::doubao));
    batch.running = true;
    EXPECT_TRUE(store->isRecognitionBusy());
    EXPECT_FALSE(store->setRecognitionBackend(RecognitionBackend::cloud));
    batch.running = false;
    EXPECT_TRUE(store->setRecognitionBackend(RecognitionBackend::cloud));
    EXPECT_EQ(config->recognition().backend, RecognitionBackend::cloud);
    // startRun() changes the back end in the configuration directly and so does not go through the
    // check tested here. The run it leaves going is what refuses the last switch.
    startRun(RecognitionBackend::appleSpeech);
    EXPECT_TRUE(store->isRecognitionBusy());
    EXPECT_FALSE(store->setRecognitionBackend(RecognitionBackend::doubao));
}

TEST_F(SubtitleRecognitionTest, ARequestFromTheWindowPassesTheReadinessCheckAndAsksBeforeReplacingMarks)
{
    using Start = SubtitleUICommands::RecognitionStart;
    ToastStore toasts;
    SettingsRouter router;
    int settingsOpened = 0;
    // Collects the many arguments in one place, so each step below changes one condition and asks
    // again. The last argument counts how often the settings would be opened.
    const auto request = [&] {
        return SubtitleUICommands::requestRecognition(store.get(), config.get(), &batch, nullptr,
                                                      SubtitleRecognitionGate::SpeechPermission::authorized, &toasts,
                                                      &router, [&] { ++settingsOpened; });
    };
    useBackend(RecognitionBackend::doubao);
    configureDoubao(false, true);
    EXPECT_EQ(request(), Start::blocked);
    // A blocked request tells its reason in a toast and, as a missing key is mended in the
    // settings, also picks the page and opens them once.
    EXPECT_EQ(toasts.message(), L10n::text(L10nKeys::Message::needDoubaoAPIKey));
    EXPECT_EQ(router.requestedPage(), SettingsPage::recognition);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(runner.runs.empty());

    configureDoubao();
    // The configuration is complete by now, so the batch is the only thing left that can block.
    batch.running = true;
    EXPECT_EQ(request(), Start::blocked) << "a running batch comes first";
    batch.running = false;

    // The document is saved and loaded first, because the marks set next belong to a loaded
    // document.
    repository->save(documentWith(QStringLiteral("old")), video);
    AsyncTest::run(store->checkSubtitleFile());
    store->setSubtitlePointsOfInterest({0});
    EXPECT_EQ(request(), Start::confirmReplace);
    EXPECT_TRUE(runner.runs.empty()) << "marks are not replaced without asking";
    // The old document is still loaded, so this also shows that a document without marks is
    // replaced without a question.
    store->setSubtitlePointsOfInterest({});
    EXPECT_EQ(request(), Start::started);
    EXPECT_EQ(runner.runs.size(), 1u);
    EXPECT_TRUE(store->isRecognizing());
}

// --- Session and events ----------------------------------------------------------

TEST_F(SubtitleRecognitionTest, EventsFillTheLogTheCloudStateAndTheDocument)
{
    auto run = startRun(RecognitionBackend::cloud);
    QSignalSpy cloudChanges(store.get(), &SubtitleStore::cloudStateChanged);
    QSignalSpy logChanges(store.get(), &SubtitleStore::subtitleLogsChanged);
    run->channel->yield(SubtitleEvent{logLine(1, QStringLiteral("extracting"))});
    // The same state is sent twice on purpose, to show that the second one notifies nobody.
    run->channel->yield(SubtitleEvent{cloudAt(CloudTaskStatus::queued, 40)});
    run->channel->yield(SubtitleEvent{cloudAt(CloudTaskStatus::queued, 40)});
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->cloudState().has_value(); }));
    // drainEvents() waits for a condition that never holds, so the loop turns for its full 50 ms
    // and the repeated state has had time to arrive before the signals are counted.
    drainEvents();
    EXPECT_EQ(cloudChanges.count(), 1) << "an equal state notifies once";
    EXPECT_EQ(logChanges.count(), 1);
    EXPECT_EQ(store->lastLogStep(), std::make_pair(1, 6));
    ASSERT_TRUE(store->session());
    EXPECT_TRUE(store->session()->cloudSubmitted);
    // A queued task counts as submitted, and stopping it now falls into the half billing tier.
    EXPECT_EQ(store->session()->tier, SubtitleCancelBillingTier::half);
    EXPECT_EQ(store->session()->frozenPoints, 40);

    // A state without status: nothing held any more, but the points stay known.
    run->channel->yield(SubtitleEvent{cloudAt(std::nullopt, std::nullopt)});
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store->session()->status; }));
    EXPECT_FALSE(store->session()->cloudSubmitted);
    EXPECT_EQ(store->session()->tier, SubtitleCancelBillingTier::free);
    EXPECT_EQ(store->session()->frozenPoints, 40);

    // A mark is set before the result arrives, as otherwise the empty list checked below would
    // prove nothing.
    store->setSubtitlePointsOfInterest({0});
    QSignalSpy ended(store.get(), &SubtitleStore::recognizingChanged);
    sendAndEnd(run, {SubtitleEvent{documentWith(QStringLiteral("hello"))}});
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_FALSE(store->isRecognizing());
    EXPECT_FALSE(store->session());
    EXPECT_EQ(store->recognizeResult(), SubtitleRecognizeResult::succeeded());
    ASSERT_TRUE(store->subtitleDocument());
    EXPECT_EQ(store->displayList().at(0).text, QStringLiteral("hello"));
    EXPECT_TRUE(store->subtitleFileExists());
    EXPECT_TRUE(store->subtitlePointsOfInterest().isEmpty()) << "marks of the replaced document are cleared";
    EXPECT_TRUE(store->cloudState()) << "the last progress stays for the log";
}

TEST_F(SubtitleRecognitionTest, HowARunEndsIsToldByTheResult)
{
    // The errors are kept as named values because the table needs each of them twice: to end the
    // run, and to build the message expected from it.
    const CloudAPIError outage(50301, CloudAPIError::Kind::upstreamUnavailable);
    const CloudAPIError badKey(40101, CloudAPIError::Kind::invalidAPIKey);
    const StorageError storageDown = StorageError::network(QStringLiteral("connection reset"));
    const RecognitionParseError unreadable = RecognitionParseError::malformedBody(QStringLiteral("no utterances"));
    struct Case {
        const char *name;
        std::vector<SubtitleEvent> events;
        std::exception_ptr error;
        // Made when compared: the texts are those of the language loaded by then.
        std::function<std::optional<SubtitleRecognizeResult>()> result;
        // Only a result that was rejected sets a parse issue. That case comes first, so the ones
        // after it also show that a new run clears it.
        std::optional<QString> parseIssue;
    };
    // An outage adds a second line about the other back ends, while other errors show their own
    // description. A stream that just ends leaves no result at all, and a cancellation coming from
    // the service is a failure with the text for a cancelled run.
    const std::vector<Case> cases = {
        {"rejected result", {SubtitleEvent{RecognitionResultIssue{QStringLiteral("bad json"), std::nullopt}}}, nullptr,
         [] { return SubtitleRecognizeResult::failed(QStringLiteral("bad json")); }, QStringLiteral("bad json")},
        {"error", {}, std::make_exception_ptr(KadrelError::subtitleRecognizeBusy()),
         [] { return SubtitleRecognizeResult::failed(KadrelError::subtitleRecognizeBusy().message()); }, std::nullopt},
        {"stream ends without outcome", {}, nullptr, [] { return std::optional<SubtitleRecognizeResult>(); }, std::nullopt},
        {"cloud outage names the other back ends", {}, std::make_exception_ptr(outage),
         [&] {
             // Built from the current configuration and the speech permission of the machine at
             // the time of the comparison, so the case does not depend on where the test runs.
             return SubtitleRecognizeResult::failed(outage.errorDescription() + QStringLiteral("\n") +
                                                    SubtitleRecognitionGate::backendAvailabilitySummary(
                                                        *config, SubtitleRecognitionGate::currentSpeechPermission()));
         },
         std::nullopt},
        {"other cloud error", {}, std::make_exception_ptr(badKey),
         [&] { return SubtitleRecognizeResult::failed(badKey.errorDescription()); }, std::nullopt},
        {"storage failure", {}, std::make_exception_ptr(storageDown),
         [&] { return SubtitleRecognizeResult::failed(storageDown.errorDescription()); }, std::nullopt},
        {"unreadable answer", {}, std::make_exception_ptr(unreadable),
         [&] { return SubtitleRecognizeResult::failed(unreadable.errorDescription()); }, std::nullopt},
        {"cancellation", {}, std::make_exception_ptr(CancellationError()),
         [] { return SubtitleRecognizeResult::failed(KadrelError::userCancelled().message()); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The on-device back end needs no settings, so the way the run ends is all that differs
        // between the cases.
        auto run = startRun(RecognitionBackend::appleSpeech);
        QSignalSpy ended(store.get(), &SubtitleStore::recognizingChanged);
        sendAndEnd(run, c.events, c.error);
        ASSERT_TRUE(ended.wait(20000));
        EXPECT_EQ(store->recognizeResult(), c.result());
        EXPECT_EQ(store->subtitleParseIssue(), c.parseIssue);
        EXPECT_TRUE(store->isLogDialogVisible());
    }
    // The service refusing the request fails the start the same way.
    runner.refuse = true;
    // A refused start is known when the call returns, so there is nothing to wait for here.
    store->recognizeSubtitles();
    EXPECT_FALSE(store->isRecognizing());
    EXPECT_EQ(store->recognizeResult(), SubtitleRecognizeResult::failed(KadrelError::subtitleRecognizeBusy().message()));
}

TEST_F(SubtitleRecognitionTest, ARunEndingBehindAHiddenLogShowsItAgainAndDropsAPendingQuestion)
{
    auto run = startRun(RecognitionBackend::doubao);
    store->hideLogDialog();
    EXPECT_TRUE(store->isRecognizing());
    store->revealLogDialog();
    EXPECT_TRUE(store->isLogDialogVisible());
    store->handleLogSheetDismissed();
    EXPECT_FALSE(store->isLogDialogVisible());
    EXPECT_TRUE(store->isRecognizing()) << "dismissing the sheet keeps the run";

    bool followed = false;
    // False means that the run was not stopped: Doubao asks first, and the follow-up is held back
    // until the question is answered.
    EXPECT_FALSE(store->requestCancel(Trigger::userCancel, [&] { followed = true; }));
    ASSERT_TRUE(store->pendingCancel());
    QSignalSpy raised(store.get(), &SubtitleStore::raiseApplicationRequested);
    QSignalSpy ended(store.get(), &SubtitleStore::recognizingChanged);
    sendAndEnd(run, {SubtitleEvent{documentWith(QStringLiteral("done"))}});
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_TRUE(store->isLogDialogVisible());
    // The log was hidden when the run ended, so the store shows it and asks once for the
    // application to come to the front.
    EXPECT_EQ(raised.count(), 1);
    EXPECT_FALSE(store->pendingCancel());
    // The question went away with its run. A late answer, as from a dialog still closing, must
    // find nothing to confirm.
    store->confirmPendingCancel();
    EXPECT_FALSE(followed) << "the question of an ended run never runs its follow-up";

    // Dismissing the sheet of an ended run closes the log.
    store->handleLogSheetDismissed();
    // The same call kept the run earlier in this test. With the run over, it clears the result and
    // the log lines as well.
    EXPECT_FALSE(store->isLogDialogVisible());
    EXPECT_FALSE(store->recognizeResult());
    EXPECT_TRUE(store->subtitleLogs().isEmpty());
}

TEST_F(SubtitleRecognitionTest, LateEventsOfAStoppedRunChangeNothing)
{
    struct Case {
        const char *name;
        std::function<void(SubtitleRecognitionTest &)> stop;
    };
    const std::vector<Case> cases = {
        {"closed log", [](auto &t) { t.store->closeLogDialog(); }},
        {"cancelled", [](auto &t) { EXPECT_TRUE(t.store->requestCancel(Trigger::userCancel)); }},
        {"video changed", [](auto &t) { t.store->resetState(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto run = startRun(RecognitionBackend::appleSpeech);
        c.stop(*this);
        // Checked without waiting: each of these ways stops the run within the call.
        EXPECT_FALSE(store->isRecognizing());
        EXPECT_TRUE(run->terminated) << "the service learns nobody listens";
        // Taken after the stop, because the three ways may leave the log and the result in
        // different states. What matters is that the late events do not alter them.
        const bool visible = store->isLogDialogVisible();
        const auto result = store->recognizeResult();
        // A line and a whole document are sent into the channel of the stopped run, the two kinds
        // of event that would show most clearly if the store still listened.
        sendAndEnd(run, {SubtitleEvent{logLine(6, QStringLiteral("late"))},
                         SubtitleEvent{documentWith(QStringLiteral("late"))}});
        // There is no signal to wait for when nothing should happen, so the loop is given some
        // time before the checks.
        drainEvents();
        EXPECT_FALSE(store->subtitleDocument());
        EXPECT_EQ(store->isLogDialogVisible(), visible);
        EXPECT_EQ(store->recognizeResult(), result);
        EXPECT_FALSE(store->subtitleLogs().contains(logLine(6, QStringLiteral("late"))));
    }
}

// --- Cancel ------------------------------------------------------------------------

TEST_F(SubtitleRecognitionTest, CancelAsksFirstOnlyWhenStoppingCostsOrInterruptsARemoteTask)
{
    struct Case {
        const char *name;
        RecognitionBackend backend;
        std::optional<CloudTaskStatus> status;
        std::optional<ConfirmKind> asks; // none: stopped at once
        std::optional<Outcome> provisional; // none: no report
    };
    // Stopping costs nothing before the cloud task is submitted, so those cases stop at once with
    // a provisional report of 0 points charged. An on-device run leaves no report. A submitted
    // cloud task asks because of the points, and Doubao asks because a remote task would be
    // interrupted.
    const std::vector<Case> cases = {
        {"on-device", RecognitionBackend::appleSpeech, {}, {}, {}},
        {"cloud still uploading", RecognitionBackend::cloud, {}, {}, Outcome::cancelling},
        {"cloud uploaded, nothing held", RecognitionBackend::cloud, CloudTaskStatus::uploaded, {}, Outcome::cancelling},
        {"cloud submitted", RecognitionBackend::cloud, CloudTaskStatus::submitted, ConfirmKind::cloudBilling, {}},
        {"doubao", RecognitionBackend::doubao, {}, ConfirmKind::remoteInterrupt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A report left by the case before would spoil the check of whether this one makes its
        // own.
        store->dismissCancelReport();
        auto run = startRun(c.backend);
        // The uploaded and the submitted case get the same 30 points, so it is the status and not
        // the amount that decides whether to ask.
        if (c.status)
            reachCloudStatus(run, *c.status, 30);
        int followUps = 0;
        const bool done = store->requestCancel(Trigger::closeVideo, [&] { ++followUps; });
        // True means that the run is stopped and the follow-up has run; false means that a
        // question is open and both are still to come.
        EXPECT_EQ(done, !c.asks);
        if (!c.asks) {
            EXPECT_EQ(followUps, 1);
            EXPECT_FALSE(store->isRecognizing());
            EXPECT_FALSE(store->isLogDialogVisible());
            EXPECT_EQ(store->cancelReport().has_value(), c.provisional.has_value());
            if (c.provisional) {
                EXPECT_EQ(store->cancelReport()->result.outcome, *c.provisional);
                EXPECT_EQ(store->cancelReport()->result.chargedPoints, 0);
            }
            continue;
        }
        EXPECT_EQ(followUps, 0);
        EXPECT_TRUE(store->isRecognizing()) << "the run goes on while the user decides";
        ASSERT_TRUE(store->pendingCancel());
        EXPECT_EQ(store->pendingCancel()->kind, *c.asks);
        EXPECT_EQ(store->pendingCancel()->trigger, Trigger::closeVideo);
        EXPECT_EQ(store->pendingCancel()->videoPath, video);
        // Asking again replaces the question and its follow-up.
        const QUuid firstId = store->pendingCancel()->id;
        int secondFollowUps = 0;
        EXPECT_FALSE(store->requestCancel(Trigger::userCancel, [&] { ++secondFollowUps; }));
        // The new id shows that this is another question. The follow-up of the first one is
        // dropped with it.
        EXPECT_NE(store->pendingCancel()->id, firstId);
        store->dismissPendingCancel();
        EXPECT_FALSE(store->pendingCancel());
        EXPECT_TRUE(store->isRecognizing());
        EXPECT_FALSE(run->terminated);
        store->confirmPendingCancel();
        EXPECT_TRUE(store->isRecognizing()) << "confirming a dismissed question does nothing";
        // Neither follow-up may run: the first was replaced and the second belonged to a question
        // that was dismissed.
        EXPECT_EQ(followUps + secondFollowUps, 0);
        // Closing the log ends the run without a question, so the next case starts idle and the
        // check after the loop finds nothing running.
        store->closeLogDialog();
    }
    // Nothing running: the follow-up runs at once.
    int followUps = 0;
    // The result is true with no run as well, so a caller can switch videos the same way whether
    // or not there was something to stop.
    EXPECT_TRUE(store->requestCancelForVideoSwitch([&] { ++followUps; }));
    EXPECT_EQ(followUps, 1);
}

TEST_F(SubtitleRecognitionTest, AConfirmedCancelUsesTheFiguresTheUserSawAndShowsTheSettlement)
{
    auto run = startRun(RecognitionBackend::cloud);
    reachCloudStatus(run, CloudTaskStatus::queued, 7);
    // Tells the fake runner which task it is working on, with the same tier and points as the
    // state sent above.
    runner.active = PendingRecognitionCancelRun{RecognitionBackend::cloud, QStringLiteral("cloud-key"),
                                                QStringLiteral("task-1"), video, SubtitleCancelBillingTier::half, 7};
    bool switched = false;
    EXPECT_FALSE(store->requestCancel(Trigger::switchVideo, [&] { switched = true; }));
    EXPECT_EQ(store->pendingCancel()->tier, SubtitleCancelBillingTier::half);
    EXPECT_EQ(store->pendingCancel()->frozenPoints, 7);
    // The task moves on while the question is open; the answer is about what was asked.
    reachCloudStatus(run, CloudTaskStatus::submitted, -3);

    // Holds the final answer back, so the provisional report can be looked at before the
    // settlement replaces it.
    runner.holdSettlement = true;
    store->confirmPendingCancel();
    // The follow-up runs on confirming and does not wait for the settlement, so changing the video
    // is not held up by the service.
    EXPECT_TRUE(switched);
    EXPECT_FALSE(store->isRecognizing());
    EXPECT_FALSE(store->session());
    EXPECT_EQ(runner.cancelNowCalls, 1);
    ASSERT_TRUE(store->cancelReport());
    // The report is built from the half tier and the 7 points of the question, not from the
    // submitted status and the -3 that came in while it was open.
    EXPECT_EQ(store->cancelReport()->result,
              RecognitionCancelPlanner::placeholder(RecognitionBackend::cloud, SubtitleCancelBillingTier::half, 7));

    const RecognitionCancelResult settled{Outcome::final, SubtitleCancelBillingTier::half, 7, 4, 3};
    ASSERT_EQ(runner.heldSettlements.size(), 1u);
    // Made after the provisional report appeared, so the change it waits for is the settlement.
    QSignalSpy reports(store.get(), &SubtitleStore::cancelReportChanged);
    runner.settle(0, settled);
    ASSERT_TRUE(reports.wait(20000));
    EXPECT_EQ(store->cancelReport()->result, settled);
    store->dismissCancelReport();
    EXPECT_FALSE(store->cancelReport());
}

TEST_F(SubtitleRecognitionTest, NegativeFrozenPointsShowAsZeroInTheProvisionalReport)
{
    auto run = startRun(RecognitionBackend::cloud);
    // An uploaded task stops without a question, so the negative number goes straight into the
    // provisional report, where it must not be shown as points held.
    reachCloudStatus(run, CloudTaskStatus::uploaded, -5);
    EXPECT_TRUE(store->requestCancel(Trigger::userCancel));
    ASSERT_TRUE(store->cancelReport());
    EXPECT_EQ(store->cancelReport()->result.frozenPoints, 0);
}

TEST_F(SubtitleRecognitionTest, ASettlementArrivingAfterANewerRunChangesNothing)
{
    startRun(RecognitionBackend::cloud);
    runner.active = PendingRecognitionCancelRun{RecognitionBackend::cloud, QStringLiteral("cloud-key"),
                                                QStringLiteral("task-1"), video, SubtitleCancelBillingTier::free, {}};
    runner.holdSettlement = true;
    // A result is ready to be fetched, so the store would visibly adopt it if it still acted on
    // the old settlement.
    runner.succeededResult = documentWith(QStringLiteral("late success"));
    EXPECT_TRUE(store->requestCancel(Trigger::userCancel));
    ASSERT_TRUE(store->cancelReport());
    startRun(RecognitionBackend::cloud);
    // The new run has already removed the report that the held settlement would have updated.
    EXPECT_FALSE(store->cancelReport());
    ASSERT_EQ(runner.heldSettlements.size(), 1u);
    // On its own this answer makes the store fetch and adopt the result, as the next test shows.
    // Here it belongs to a run that has been replaced and has to be ignored.
    runner.settle(0, RecognitionCancelResult{Outcome::alreadySucceeded});
    drainEvents();
    EXPECT_TRUE(store->isRecognizing());
    EXPECT_FALSE(store->cancelReport());
    EXPECT_FALSE(store->subtitleDocument());
}

TEST_F(SubtitleRecognitionTest, ACloudTaskThatHadAlreadySucceededIsFetchedAndAdopted)
{
    auto run = startRun(RecognitionBackend::cloud);
    runner.active = PendingRecognitionCancelRun{RecognitionBackend::cloud, QStringLiteral("cloud-key"),
                                                QStringLiteral("task-9"), video, SubtitleCancelBillingTier::free, {}};
    runner.settlement = RecognitionCancelResult{Outcome::alreadySucceeded};
    runner.succeededResult = documentWith(QStringLiteral("paid for"));
    QSignalSpy results(store.get(), &SubtitleStore::recognizeResultChanged);
    EXPECT_TRUE(store->requestCancel(Trigger::userCancel));
    // The settlement and the fetch follow after requestCancel() has returned, so the document is
    // waited for.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->subtitleDocument().has_value(); }));
    // The task is fetched by the id the runner gave for the cancelled run, and only once.
    EXPECT_EQ(runner.fetched, QStringList{QStringLiteral("task-9")});
    EXPECT_EQ(store->displayList().at(0).text, QStringLiteral("paid for"));
    EXPECT_EQ(store->recognizeResult(), SubtitleRecognizeResult::succeeded());
    // The report stays beside the adopted document and says why a cancelled run still ended with a
    // result.
    EXPECT_EQ(store->cancelReport()->result.outcome, Outcome::alreadySucceeded);
}

TEST_F(SubtitleRecognitionTest, ANewStartWhileABilledRunGoesOnAsksFirst)
{
    auto run = startRun(RecognitionBackend::cloud);
    reachCloudStatus(run, CloudTaskStatus::submitted, 50);
    runner.active = PendingRecognitionCancelRun{RecognitionBackend::cloud, QStringLiteral("cloud-key"),
                                                QStringLiteral("task-1"), video, SubtitleCancelBillingTier::full, 50};
    // The preview may open while a run goes on. The question about the billed run comes only when
    // the preview is confirmed.
    store->recognizeSubtitles();
    store->confirmCloudPreflight();
    EXPECT_EQ(runner.runs.size(), 1u) << "the billed run is not replaced silently";
    EXPECT_FALSE(run->terminated);
    ASSERT_TRUE(store->pendingCancel());
    EXPECT_EQ(store->pendingCancel()->kind, ConfirmKind::cloudBilling);
    EXPECT_EQ(store->pendingCancel()->frozenPoints, 50);

    store->dismissPendingCancel();
    EXPECT_TRUE(store->isRecognizing());
    // Dismissing the question leaves the remote task alone, and no cancel is sent.
    EXPECT_EQ(runner.cancelNowCalls, 0);

    // The first preview was used up by its confirmation, so the start is asked for anew. This time
    // the answer cancels the old run and then starts the new one as its follow-up.
    store->recognizeSubtitles();
    store->confirmCloudPreflight();
    store->confirmPendingCancel();
    EXPECT_EQ(runner.cancelNowCalls, 1);
    EXPECT_TRUE(run->terminated);
    ASSERT_EQ(runner.runs.size(), 2u);
    EXPECT_TRUE(store->isRecognizing());
    EXPECT_FALSE(store->cancelReport()) << "a new run starts with a clean slate";
}

TEST_F(SubtitleRecognitionTest, QuittingStopsTheRunWithoutQuestionOrReport)
{
    auto run = startRun(RecognitionBackend::cloud);
    reachCloudStatus(run, CloudTaskStatus::submitted, 50);
    // The quitting is tested through the guard interface, which the subtitle store implements.
    RecognitionQuitGuard &guard = *store;
    EXPECT_EQ(guard.sessionBackend(), RecognitionBackend::cloud);
    // The task is submitted and holds points, a state in which an ordinary cancel would ask first.
    // At quit there is no question, but the service is still told to cancel.
    guard.beginCancelForQuit();
    EXPECT_FALSE(guard.isRecognizing());
    EXPECT_FALSE(guard.sessionBackend());
    EXPECT_FALSE(store->pendingCancel());
    EXPECT_FALSE(store->cancelReport());
    EXPECT_EQ(runner.cancelNowCalls, 1);
    EXPECT_TRUE(run->terminated);
    guard.beginCancelForQuit();
    EXPECT_EQ(runner.cancelNowCalls, 1) << "nothing left to stop";
}

// --- Resumption ----------------------------------------------------------------------

TEST_F(SubtitleRecognitionTest, OpeningAVideoOffersItsSavedTaskEvenBesideADocument)
{
    repository->save(documentWith(QStringLiteral("old")), video);
    runner.records[video] = recordFor(RecognitionBackend::cloud, video);
    // The check answers whether the video has a document, and it also looks up the saved task.
    // Finding the one must not keep it from offering the other.
    EXPECT_TRUE(AsyncTest::run(store->checkSubtitleFile()));
    EXPECT_TRUE(runner.clearedRecords.isEmpty()) << "a paid re-recognition is never forgotten";
    EXPECT_EQ(store->resumableTask(), runner.records[video]);

    player.path = otherVideo;
    store->resetState();
    // Resetting for another video drops the offer at once, before the check has looked for a
    // record of the new one.
    EXPECT_FALSE(store->resumableTask());
    EXPECT_FALSE(AsyncTest::run(store->checkSubtitleFile()));
    EXPECT_FALSE(store->resumableTask());
}

TEST_F(SubtitleRecognitionTest, ResumingContinuesTheSavedTaskWhenItsBackendIsReady)
{
    // A case with neither a refusal nor a start is ignored silently. That holds for the on-device
    // record.
    struct Case {
        const char *name;
        RecognitionBackend backend;
        std::function<void(SubtitleRecognitionTest &)> configure;
        std::optional<L10nKey> refusal;
        bool starts;
    };
    const std::vector<Case> cases = {
        {"on-device record ignored", RecognitionBackend::appleSpeech, {}, {}, false},
        {"doubao without key", RecognitionBackend::doubao, [](auto &t) { t.configureDoubao(false, false); },
         L10nKeys::Message::needAPIKey, false},
        {"doubao without storage", RecognitionBackend::doubao, [](auto &t) { t.configureDoubao(true, false); },
         L10nKeys::Message::needStorage, false},
        {"cloud without key", RecognitionBackend::cloud, [](auto &t) { t.configureCloud(QStringLiteral(" ")); },
         L10nKeys::Cloud::gateMissingAPIKey, false},
        {"doubao", RecognitionBackend::doubao, [](auto &t) { t.configureDoubao(); }, {}, true},
        {"cloud", RecognitionBackend::cloud, [](auto &t) { t.configureCloud(QStringLiteral(" k ")); }, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the run of the case before and clears its result, which could otherwise pass for
        // the refusal expected here.
        store->closeLogDialog();
        runner.records[video] = recordFor(c.backend, video);
        // The record is placed in the runner after the video was opened, so the store has to be
        // told to read it again.
        AsyncTest::run(store->refreshResumableTask());
        ASSERT_TRUE(store->resumableTask());
        if (c.configure)
            c.configure(*this);
        const std::size_t before = runner.runs.size();
        store->resumeTask();
        EXPECT_EQ(runner.runs.size(), before + (c.starts ? 1 : 0));
        if (c.refusal) {
            EXPECT_EQ(store->recognizeResult(), SubtitleRecognizeResult::failed(L10n::text(*c.refusal)));
            EXPECT_TRUE(store->resumableTask()) << "the record stays for a later attempt";
        }
        if (!c.starts) {
            EXPECT_FALSE(store->isRecognizing());
            continue;
        }
        const SubtitleRecognitionRequest &request = runner.last()->request;
        if (c.backend == RecognitionBackend::cloud) {
            const auto *cloudResume = std::get_if<SubtitleRecognitionRequest::CloudResume>(&request.job);
            ASSERT_TRUE(cloudResume);
            // The key was typed as " k " and is trimmed on this path too, not just for a new run.
            EXPECT_EQ(cloudResume->apiKey, QStringLiteral("k"));
        } else {
            EXPECT_TRUE(std::holds_alternative<SubtitleRecognitionRequest::DoubaoResume>(request.job));
        }
        EXPECT_FALSE(store->pendingCloudPreflight()) << "no preview for a task already paid for";
        // While it runs, resuming again does nothing.
        store->resumeTask();
        EXPECT_EQ(runner.runs.size(), before + 1);

        // After the run's end the record is read again; the service removed it.
        runner.records.remove(video);
        QSignalSpy records(store.get(), &SubtitleStore::resumableTaskChanged);
        // The stream ends without an outcome. The end alone makes the store read the record again,
        // and by then it has been removed.
        sendAndEnd(runner.last(), {});
        ASSERT_TRUE(records.wait(20000));
        EXPECT_FALSE(store->resumableTask());
    }
}

} // namespace

// --- A result the disk refused -------------------------------------------------------

// A recognition's result whose save failed (a full disk; here a folder in the
// way of the file) is not lost: it is shown, listed as unsaved with its file,
// shown again when its video is opened again, and written by a retry once
// the way is clear; given up, it is never written.
TEST_F(SubtitleRecognitionTest, AResultThatCouldNotBeWrittenIsShownAndKeptUntilWritten)
{
    const QString file = SubtitleDocumentRepository::subtitlePath(video);
    // A folder at the very path of the subtitle file makes every write to it fail, without needing
    // a full disk.
    ASSERT_TRUE(QDir().mkpath(file));
    const SubtitleDocument recognised = documentWith(QStringLiteral("paid for"));
    auto run = startRun(RecognitionBackend::appleSpeech);
    // The error carries the finished document, its video and the reason, so the store can keep the
    // result although the run itself ended with a failure.
    sendAndEnd(run, {}, std::make_exception_ptr(SubtitleDocumentNotSaved(recognised, video, QStringLiteral("The disk is full."))));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store->isRecognizing(); }));
    ASSERT_TRUE(store->subtitleDocument());
    EXPECT_EQ(store->subtitleDocument()->cues, recognised.cues);
    ASSERT_TRUE(store->recognizeResult());
    // The document is shown and the run is still reported as failed, so the user learns that it is
    // not on disk.
    EXPECT_FALSE(store->recognizeResult()->success);
    QList<UnsavedEdits::Item> unsaved = store->unsavedEdits();
    ASSERT_EQ(unsaved.size(), 1);
    EXPECT_EQ(unsaved[0].kind, UnsavedEdits::Kind::subtitles);
    EXPECT_EQ(unsaved[0].path, file);
    EXPECT_EQ(unsaved[0].reason, QStringLiteral("The disk is full."));

    // Still in the way: the quit's write fails and says why.
    EXPECT_FALSE(store->saveAllNow());
    unsaved = store->unsavedEdits();
    ASSERT_EQ(unsaved.size(), 1);
    // The reason now comes from the write just tried and no longer from the error that ended the
    // run.
    EXPECT_NE(unsaved[0].reason, QStringLiteral("The disk is full."));

    // Another video, then this one again: the unsaved result comes back.
    player.path = otherVideo;
    store->resetState();
    EXPECT_FALSE(AsyncTest::run(store->checkSubtitleFile()));
    EXPECT_FALSE(store->subtitleDocument());
    // The list of unsaved results does not depend on which video is open: the new video has no
    // document, yet the entry is still there.
    EXPECT_EQ(store->unsavedEdits().size(), 1);
    player.path = video;
    store->resetState();
    // There is still no file to read, only the folder in the way, so the document found here can
    // only be the one kept in memory.
    EXPECT_TRUE(AsyncTest::run(store->checkSubtitleFile()));
    ASSERT_TRUE(store->subtitleDocument());
    EXPECT_EQ(store->subtitleDocument()->cues, recognised.cues);

    ASSERT_TRUE(QDir(file).removeRecursively());
    store->retryUnsaved();
    // The retry finishes in the event loop, and the empty list is the sign that the write
    // succeeded.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return store->unsavedEdits().isEmpty(); }));
    // Read again through the repository and not from the store, which shows that the cues really
    // reached the disk.
    const std::optional<SubtitleDocument> reread = repository->load(video);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->cues, recognised.cues);

    // Given up: nothing of it is written.
    const QString other = SubtitleDocumentRepository::subtitlePath(otherVideo);
    // The second half uses the other video, whose subtitle path is free. A write after giving up
    // would therefore succeed and leave a file to be found.
    player.path = otherVideo;
    store->resetState();
    run = startRun(RecognitionBackend::appleSpeech);
    sendAndEnd(run, {}, std::make_exception_ptr(SubtitleDocumentNotSaved(recognised, otherVideo, QStringLiteral("full"))));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !store->isRecognizing(); }));
    ASSERT_EQ(store->unsavedEdits().size(), 1);
    store->discardUnsaved();
    EXPECT_TRUE(store->unsavedEdits().isEmpty());
    // With nothing pending, writing everything succeeds, and it must not bring back the result
    // that was given up.
    EXPECT_TRUE(store->saveAllNow());
    EXPECT_FALSE(QFileInfo::exists(other));
}
