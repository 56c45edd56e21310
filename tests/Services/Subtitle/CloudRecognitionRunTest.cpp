#include "Foundation/CancellableAwait.h"
#include "Foundation/CancellationError.h"
#include "Foundation/FormatUtils.h"
#include "Foundation/JsonFileWriter.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Models/RecognitionCancelPlanner.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/Cloud/CloudPollSchedule.h"
#include "Services/Cloud/CloudUploadProgressBridge.h"
#include "Services/FFmpegRunner.h"
#include "Services/Recognition/RecognitionImporter.h"
#include "Services/Storage/StorageSupport.h"
#include "Services/Subtitle/CloudRecognitionRun.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/VideoService.h"
#include "support/AsyncTest.h"
#include "support/FakeCloudService.h"
#include "support/FakeHttpPeer.h"
#include "support/MediaToolTestSupport.h"
#include "support/QuietAppLog.h"
#include "support/TestCertificateAuthority.h"
#include "support/TestMedia.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace {

namespace Log = L10nKeys::SubtitleLog;
using namespace std::chrono_literals;
using Kind = CloudAPIError::Kind;
using Stage = SubtitleRecognitionStage;
using S = SubtitleLogStatus;
using Reply = FakeHttpPeer::Reply;

struct Drained {
    std::vector<SubtitleEvent> events;
    std::exception_ptr error;

    std::vector<const SubtitleLogEntry *> logs() const
    {
        std::vector<const SubtitleLogEntry *> out;
        for (const auto &event : events)
            if (const auto *log = event.log())
                out.push_back(log);
        return out;
    }
    std::vector<SubtitleCloudState> states() const
    {
        std::vector<SubtitleCloudState> out;
        for (const auto &event : events)
            if (const auto *state = event.cloudState())
                out.push_back(*state);
        return out;
    }
    QString lastMessage() const { return logs().empty() ? QString() : logs().back()->message; }
    template <typename E>
    std::optional<E> endedWith() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

QCoro::Task<Drained> drainTask(SubtitleEventStream stream)
{
    Drained drained;
    try {
        while (true) {
            auto next = stream.next();
            std::optional<SubtitleEvent> event = co_await next;
            if (!event)
                break;
            drained.events.push_back(std::move(*event));
        }
    } catch (...) {
        drained.error = std::current_exception();
    }
    co_return drained;
}

Drained drain(SubtitleEventStream stream) { return AsyncTest::run(drainTask(std::move(stream))); }

using namespace FakeCloudService;

using R = FakeCloud::Route;

class CloudRecognitionRunTest : public ::testing::Test
{
protected:
    CloudRecognitionRunTest() { m_service = makeService(); }
    // Real texts, so the lines' arguments are checked too.
    void SetUp() override
    {
        m_language = LocalizationStore::shared().selection();
        LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    }
    void TearDown() override { LocalizationStore::shared().setSelection(m_language); }

    std::unique_ptr<SubtitleService> makeService(bool withClient = true)
    {
        SubtitleService::Collaborators collaborators;
        collaborators.ffmpegRunner = &m_runner;
        collaborators.videoService = &m_videoService;
        collaborators.documents = &m_documents;
        collaborators.importer = &m_importer;
        if (withClient)
            collaborators.cloudClient = m_client;
        SubtitleService::Options options;
        options.sleep = [clock = m_clock](std::chrono::milliseconds d, CancellationToken t) { return virtualSleep(clock, d, t); };
        options.monotonicMs = [clock = m_clock] { return clock->nowMs; };
        options.randomUnit = [this] { return m_random; };
        return std::make_unique<SubtitleService>(std::move(collaborators), std::move(options));
    }
    const QString &video()
    {
        if (m_video.isEmpty()) {
            m_video = m_dir.filePath(QStringLiteral("talk.final.mp4"));
            EXPECT_TRUE(TestMedia::makeClip(m_video, 2.0));
        }
        return m_video;
    }
    QString dataFile(const QString &name) const { return m_dir.filePath(QStringLiteral("kadrel-data/talk.final/") + name); }
    SubtitleRecognitionRequest fresh() { return {SubtitleRecognitionRequest::Cloud{video(), QStringLiteral("key"), RecognitionAudioQuality::kbps32}}; }
    SubtitleRecognitionRequest resumed() { return {SubtitleRecognitionRequest::CloudResume{video(), QStringLiteral("key")}}; }
    void writeRecord(RecognitionBackend backend = RecognitionBackend::cloud, const QString &taskId = QStringLiteral("t-1"))
    {
        RecognitionTaskRecord record;
        record.backend = backend;
        record.taskId = taskId;
        record.videoPath = video();
        record.createdAt = QDateTime::currentDateTimeUtc();
        record.stage = 6;
        EXPECT_FALSE(m_tasks.save(record, video()));
    }
    // The waits between consecutive status queries, in virtual milliseconds.
    std::vector<qint64> queryGaps() const
    {
        const auto at = m_cloud.times(R::task);
        std::vector<qint64> gaps;
        for (size_t i = 1; i < at.size(); ++i)
            gaps.push_back(at[i] - at[i - 1]);
        return gaps;
    }

    QuietAppLog m_quiet;
    LocalizationStore::Selection m_language = LocalizationStore::shared().selection();
    QTemporaryDir m_dir;
    std::shared_ptr<VirtualClock> m_clock = std::make_shared<VirtualClock>();
    FakeCloud m_cloud{m_clock};
    std::shared_ptr<CloudAPIClient> m_client = std::make_shared<CloudAPIClient>(QUrl(m_cloud.base()));
    double m_random = 0.5; // a factor of exactly 1
    FFmpegRunner m_runner{MediaToolTestSupport::systemTools()};
    VideoService m_videoService{MediaToolTestSupport::systemTools()};
    SubtitleDocumentRepository m_documents;
    RecognitionImporter m_importer{m_documents};
    RecognitionTaskRepository m_tasks;
    QString m_video;
    std::unique_ptr<SubtitleService> m_service;
};

struct Line {
    int step;
    S status;
    QString message;
    std::optional<Stage> stage;
    std::optional<double> progress;
};

void expectLines(const Drained &run, const std::vector<Line> &expected)
{
    const auto logs = run.logs();
    ASSERT_EQ(logs.size(), expected.size()) << run.lastMessage().toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(logs[i]->step, expected[i].step);
        EXPECT_EQ(logs[i]->totalSteps, 6);
        EXPECT_EQ(logs[i]->status, expected[i].status);
        EXPECT_EQ(logs[i]->message, expected[i].message);
        EXPECT_EQ(logs[i]->stage, expected[i].stage);
        EXPECT_EQ(logs[i]->progress, expected[i].progress);
    }
}

QString t(const L10nKey &key) { return L10nRuntime::text(key); }

} // namespace

TEST_F(CloudRecognitionRunTest, FreshRunWritesItsThirteenLinesAndTheVideosFiles)
{
    // One poll in the queue with progress, then success.
    m_cloud.queue[R::task] = {ok(snapshot(10, 3))};
    const Drained run = drain(m_service->recognize(fresh()));

    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    expectLines(run, {
                         {1, S::running, t(Log::audioExtracting), Stage::extractingAudio, 0.01},
                         {1, S::done, t(Log::audioExtractDone), Stage::extractingAudio, 0.10},
                         {2, S::running, t(Log::cloudPreparingUpload), Stage::submitting, 0.11},
                         {2, S::done, t(Log::cloudUploadReady), Stage::submitting, 0.12},
                         {3, S::running, L10nRuntime::text(Log::uploading, {QStringLiteral("TOS")}), Stage::uploading, 0.12},
                         {3, S::done, t(Log::uploadDone), Stage::uploading, 0.30},
                         {4, S::running, t(Log::submitting), Stage::submitting, 0.31},
                         {4, S::done, t(Log::cloudSubmitted), Stage::submitting, 0.35},
                         {5, S::running, t(Log::waitingResult), Stage::queued, 0.36},
                         {5, S::running, t(Log::cloudQueued), Stage::queued, 0.36},
                         {5, S::done, t(Log::resultDone), Stage::finalizing, 0.98},
                         {6, S::running, t(Log::cloudDownloading), Stage::finalizing, 0.98},
                         {6, S::done, t(Log::saved), Stage::succeeded, 1.0},
                     });
    ASSERT_TRUE(run.events.back().completed());
    EXPECT_EQ(run.events.back().completed()->cues.at(0).text, QStringLiteral("hello world"));
    EXPECT_TRUE(QFileInfo::exists(dataFile(QStringLiteral("subtitle.json"))));
    EXPECT_TRUE(QFileInfo::exists(dataFile(QStringLiteral("recognition.raw.json"))));
    EXPECT_FALSE(m_tasks.record(video()));

    // The ticket request names the streamed file's digest; the upload sends exactly those bytes.
    const QString audio = dataFile(QStringLiteral("talk.final-subtitle.mp3"));
    const QByteArray digest = StorageSupport::sha256HexOfFile(audio, 4096).toUtf8();
    const auto tickets = m_cloud.requests(R::ticket);
    ASSERT_EQ(tickets.size(), 1u);
    const auto body = nlohmann::json::parse(tickets[0].body.toStdString());
    EXPECT_EQ(body["filename"], "talk.final-subtitle.mp3");
    EXPECT_EQ(body["contentType"], "audio/mpeg");
    EXPECT_EQ(body["sha256"], digest.toStdString());
    EXPECT_EQ(body["size"], QFileInfo(audio).size());
    EXPECT_NEAR(body["durationHintMs"].get<double>(), 2000, 100);
    EXPECT_EQ(tickets[0].header("Authorization"), "Bearer key");
    EXPECT_FALSE(tickets[0].header("Idempotency-Key").isEmpty());
    const auto uploads = m_cloud.requests(R::upload);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].bodySha256Hex, digest);
    EXPECT_EQ(uploads[0].header("x-amz-meta-task"), "t-1");

    // Cloud states: upload percents rise from 0.12 to 0.30, then the submission, the polls.
    const auto states = run.states();
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states.front().stage, Stage::uploading);
    EXPECT_GE(*states.front().progress, 0.12);
    const auto lastUpload = std::find_if(states.rbegin(), states.rend(), [](const auto &s) { return s.stage == Stage::uploading; });
    EXPECT_DOUBLE_EQ(*lastUpload->progress, 0.30);
    double shown = 0;
    for (const auto &state : states) {
        EXPECT_GE(*state.progress, shown);
        shown = *state.progress;
    }
    EXPECT_DOUBLE_EQ(shown, 1.0);
    EXPECT_FALSE(m_service->isBusy());
}

TEST_F(CloudRecognitionRunTest, StepOneToTwoFailuresEndWithTheirLines)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int step;
        std::optional<Stage> stage;
        std::function<QString()> message;
    };
    const QString tooLarge = L10nRuntime::text(L10nKeys::CloudError::tooLarge);
    const Case cases[] = {
        {"F1 no client", [&] { m_service = makeService(false); }, 1, Stage::failed,
         [] { return CloudAPIError::notConfigured().errorDescription(); }},
        {"F2 probe fails", [&] { m_video = m_dir.filePath(QStringLiteral("missing.mp4")); }, 1, std::nullopt,
         [] { return QString(); }},
        {"F8 first ticket too small", [&] { m_cloud.queue[R::ticket] = {ok(m_cloud.ticketData(QStringLiteral("t-9"), 10))}; },
         2, Stage::failed, [] { return QString(); }},
    };
    const QString realVideo = video();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_video = realVideo;
        m_service = makeService();
        c.arrange();
        const int cancelsBefore = m_cloud.count(R::cancel);
        const Drained run = drain(m_service->recognize(fresh()));
        ASSERT_TRUE(run.error);
        const auto logs = run.logs();
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs.back()->step, c.step);
        EXPECT_EQ(logs.back()->status, S::error);
        EXPECT_EQ(logs.back()->stage, c.stage);
        if (!c.message().isEmpty())
            EXPECT_EQ(logs.back()->message, c.message());
        EXPECT_FALSE(m_tasks.record(video()));
        if (std::string(c.name).starts_with("F8")) {
            EXPECT_EQ(m_cloud.count(R::cancel), cancelsBefore + 1);
            EXPECT_EQ(m_cloud.count(R::upload), 0);
            const qint64 size = QFileInfo(dataFile(QStringLiteral("talk.final-subtitle.mp3"))).size();
            EXPECT_EQ(logs.back()->message, L10nRuntime::text(L10nKeys::CloudError::audioTooLarge,
                                                              {FormatUtils::fileSize(size), FormatUtils::fileSize(10)}));
        }
    }
}

// Failures from the ticket on: line F10 (or F9), the stream's error, the server
// cancel of an unsubmitted task, and whether the task record stays for a resumption.
TEST_F(CloudRecognitionRunTest, LaterFailuresCancelUnsubmittedTasksAndKeepOnlyResumableRecords)
{
    const QByteArray cutOff = rawResult();
    const QString plainLink = m_cloud.base().replace(QStringLiteral("https:"), QStringLiteral("http:")) + QStringLiteral("/raw/r.json");
    struct Case {
        const char *name;
        std::map<R, std::deque<Reply>> script;
        bool serverCancel;
        bool recordKept;
        bool issue; // ends with a result issue and no error
    };
    const std::vector<Case> cases = {
        {"ticket refused", {{R::ticket, {fail(40301, 403)}}}, false, false, false},
        {"upload 413", {{R::upload, {{413, {}, {}}}}}, true, false, false},
        {"renewal refused", {{R::upload, {{500, {}, {}}}}, {R::ticket, {ok(m_cloud.ticketData(QStringLiteral("t-1"))), fail(40301, 403)}}}, true, false, false},
        {"submit not enough points", {{R::submit, {fail(40201, 402)}}}, true, false, false},
        {"polling maintenance", {{R::task, {fail(50301, 503)}}}, false, true, false},
        {"task failed", {{R::task, {ok(snapshot(51, 51))}}}, false, false, false},
        {"result link not https",
         {{R::task, {ok(m_cloud.succeeded(plainLink)), ok(m_cloud.succeeded(plainLink))}}}, false, true, false},
        {"download cut off", {{R::download, {Reply{200, cutOff.left(40), {}, cutOff.size()}}}}, false, true, false},
        {"unparseable result", {{R::download, {{200, R"({"schema":"kadrel.recognition.raw/9"})", {}}}}}, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dataFile(QStringLiteral("subtitle.json")));
        m_tasks.clear(video());
        m_cloud.queue = c.script;
        if (std::string(c.name) == "polling maintenance")
            for (int i = 0; i < 60; ++i)
                m_cloud.queue[R::task].push_back(fail(50301, 503));
        const int cancelsBefore = m_cloud.count(R::cancel);
        const int downloadsBefore = m_cloud.count(R::download);
        m_service = makeService();
        const Drained run = drain(m_service->recognize(fresh()));
        EXPECT_EQ(m_cloud.count(R::cancel) - cancelsBefore, c.serverCancel ? 1 : 0);
        EXPECT_EQ(bool(m_tasks.record(video())), c.recordKept);
        EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("subtitle.json"))));
        if (std::string(c.name) == "result link not https") {
            EXPECT_EQ(m_cloud.count(R::download), downloadsBefore);
            EXPECT_EQ(run.endedWith<CloudAPIError>().value_or(CloudAPIError()).serverMessage,
                      L10nRuntime::text(L10nKeys::CloudError::downloadURLMissing));
        }
        const auto logs = run.logs();
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs.back()->step, 6);
        EXPECT_EQ(logs.back()->status, S::error);
        EXPECT_EQ(logs.back()->progress, std::optional<double>(1.0));
        if (c.issue) {
            EXPECT_FALSE(run.error);
            EXPECT_EQ(logs.back()->stage, Stage::succeeded);
            ASSERT_TRUE(run.events.back().resultIssue());
            EXPECT_EQ(run.events.back().resultIssue()->rawFileName, QStringLiteral("recognition.raw.json"));
        } else {
            EXPECT_TRUE(run.error);
            EXPECT_EQ(logs.back()->stage, Stage::failed);
            const QString failedPrefix = L10nRuntime::text(Log::cloudFailed, {QStringLiteral("\x01")}).section(QChar(1), 0, 0);
            EXPECT_TRUE(logs.back()->message.startsWith(failedPrefix)) << logs.back()->message.toStdString();
        }
        m_cloud.queue.clear();
    }
}

// The record is what lets a paid task be picked up again after a quit: when
// it cannot be written the run goes on, but tells that, with the disk's reason.
TEST_F(CloudRecognitionRunTest, ATaskThatCannotBeRecordedIsToldWithTheReason)
{
    // Something that is no file stands where the record goes: every write of it fails.
    const QString recordPath = RecognitionTaskRepository::filePath(video());
    ASSERT_TRUE(QDir().mkpath(recordPath));
    QString reason;
    try {
        JsonFileWriter::writeBytes(recordPath, "{}");
    } catch (const JsonWriteError &error) {
        reason = error.message();
    }
    ASSERT_FALSE(reason.isEmpty());

    const Drained run = drain(m_service->recognize(fresh()));

    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    ASSERT_TRUE(run.events.back().completed()) << "the paid run goes on";
    const auto logs = run.logs();
    const auto told = std::find_if(logs.begin(), logs.end(), [&](const SubtitleLogEntry *log) {
        return log->status == S::error && log->message.contains(reason);
    });
    ASSERT_NE(told, logs.end()) << reason.toStdString();
    EXPECT_EQ((*told)->step, 2);
}

TEST_F(CloudRecognitionRunTest, RenewedTicketBecomesTheTaskOfTheRunItsRecordAndItsCancel)
{
    m_cloud.queue[R::upload] = {{500, {}, {}}};
    m_cloud.queue[R::ticket] = {ok(m_cloud.ticketData(QStringLiteral("t-1"))), ok(m_cloud.ticketData(QStringLiteral("t-2")))};
    m_clock->park = true; // hold the run in its first poll wait
    m_cloud.queue[R::task] = {ok(snapshot(13, 6, 0.5))};
    auto stream = m_service->recognize(fresh());
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !m_clock->sleeps.empty(); }, 60000));

    const auto tickets = m_cloud.requests(R::ticket);
    ASSERT_EQ(tickets.size(), 2u);
    EXPECT_EQ(tickets[0].header("Idempotency-Key"), tickets[1].header("Idempotency-Key"));
    EXPECT_EQ(tickets[0].body, tickets[1].body);
    EXPECT_TRUE(m_cloud.requests(R::submit).at(0).target.contains("/t-2/"));
    ASSERT_TRUE(m_tasks.record(video()));
    EXPECT_EQ(m_tasks.record(video())->taskId, QStringLiteral("t-2"));
    // A cancel now hands off the live task with the last poll's billing.
    const auto handOff = m_service->cancelActiveRecognitionNow();
    ASSERT_TRUE(handOff);
    EXPECT_EQ(handOff->taskId, QStringLiteral("t-2"));
    EXPECT_EQ(handOff->tier, SubtitleCancelBillingTier::full);
    EXPECT_EQ(handOff->frozenPoints, 30);
    const Drained run = AsyncTest::run(drainTask(std::move(stream)));
    EXPECT_TRUE(run.endedWith<CancellationError>());
    // The interface settles the cancel; the run sends none of its own.
    m_cloud.queue[R::cancel] = {ok({{"taskId", "t-2"}, {"status", 52}, {"frozenPoints", 30}, {"chargedPoints", 12}})};
    const auto settled = AsyncTest::run(m_service->resolveCancel(*handOff));
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->outcome, RecognitionCancelResult::Outcome::final);
    EXPECT_EQ(settled->chargedPoints, 12);
    EXPECT_EQ(settled->refundedPoints, 18);
    EXPECT_EQ(m_cloud.count(R::cancel), 1);
    EXPECT_TRUE(m_cloud.requests(R::cancel).at(0).target.contains("/t-2/"));
    EXPECT_FALSE(m_tasks.record(video()));
}

TEST_F(CloudRecognitionRunTest, DroppedStreamCancelsOnTheServerAndClearsTheRecordOnceAnswered)
{
    m_clock->park = true;
    m_cloud.queue[R::task] = {ok(snapshot(10, 3))};
    {
        auto stream = m_service->recognize(fresh());
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !m_clock->sleeps.empty(); }, 60000));
        ASSERT_TRUE(m_tasks.record(video()));
    }
    // The run unwinds and hands its cancel to a task of its own; quitting now
    // would wait for it: it settles, and the record goes with it.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !m_service->isBusy(); }, 20000));
    EXPECT_TRUE(AsyncTest::run(m_service->awaitCloudCancels(60s)));
    EXPECT_EQ(m_service->cloudCancelsInFlight(), 0);
    EXPECT_EQ(m_cloud.count(R::cancel), 1);
    EXPECT_FALSE(m_tasks.record(video()));
    EXPECT_EQ(m_cloud.count(R::submit), 1);
}

// At most two submits and one status query; only a task the server shows as
// taken for recognition is assumed submitted.
TEST_F(CloudRecognitionRunTest, SubmissionRetryMatrix)
{
    struct Case {
        const char *name;
        std::deque<Reply> submits;
        std::deque<Reply> queries; // before polling starts
        int expectedSubmits;
        bool goesOn;               // polls the task
        std::optional<Kind> thrown;
    };
    const std::vector<Case> cases = {
        {"already submitted", {fail(40902, 409)}, {}, 1, true, std::nullopt},
        {"rate limited then accepted", {fail(42901, 429)}, {}, 2, true, std::nullopt},
        {"transport twice, task queued", {{500, "not json", {}}, {500, "not json", {}}}, {ok(snapshot(10, 3))}, 2, true, std::nullopt},
        // Each submit of ours reaches the service once, however the connection ends.
        {"closed before any answer twice, task queued", {Reply{.closeWithoutAnswer = true}, Reply{.closeWithoutAnswer = true}},
         {ok(snapshot(10, 3))}, 2, true, std::nullopt},
        {"twice refused, task still waiting for audio", {fail(50301, 503), fail(50301, 503)}, {ok(snapshot(2, 2))}, 2, false, Kind::maintenance},
        {"twice refused, task failed", {fail(50301, 503), fail(50301, 503)}, {ok(snapshot(51, 51))}, 2, false, Kind::maintenance},
        {"twice refused, query fails", {fail(50301, 503), fail(50301, 503)}, {fail(40401, 404)}, 2, false, Kind::maintenance},
        {"insufficient points", {fail(40201, 402)}, {}, 1, false, Kind::insufficientPoints},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int submitsBefore = m_cloud.count(R::submit);
        const int queriesBefore = m_cloud.count(R::task);
        m_cloud.queue = {{R::submit, c.submits}, {R::task, c.queries}};
        m_service = makeService();
        const Drained run = drain(m_service->recognize(fresh()));
        EXPECT_EQ(m_cloud.count(R::submit) - submitsBefore, c.expectedSubmits);
        const int queries = m_cloud.count(R::task) - queriesBefore;
        if (c.goesOn) {
            EXPECT_FALSE(run.error) << run.lastMessage().toStdString();
        } else {
            EXPECT_LE(queries, 1);
            const auto error = run.endedWith<CloudAPIError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, *c.thrown);
        }
        m_cloud.queue.clear();
    }
}

TEST_F(CloudRecognitionRunTest, PollingWaitsInVirtualTime)
{
    // Six transport failures, then answers suggesting delays, then success.
    std::deque<Reply> polls;
    for (int i = 0; i < 6; ++i)
        polls.push_back({502, "bad gateway", {}});
    nlohmann::json soon = snapshot(13, 6, 0.2);
    soon["retryAfterMs"] = 100;
    nlohmann::json late = snapshot(13, 6, 0.31);
    late["retryAfterMs"] = 60000;
    polls.push_back(ok(soon));
    polls.push_back(ok(late));
    polls.push_back(ok(snapshot(13, 6, 0.35)));
    polls.push_back(ok(snapshot(13, 6, 0.41)));
    polls.push_back(ok(snapshot(14, 7, 0.42)));
    m_cloud.queue[R::task] = polls;

    const Drained run = drain(m_service->recognize(fresh()));
    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    EXPECT_EQ(queryGaps(), (std::vector<qint64>{2000, 4000, 8000, 15000, 30000, 30000, 1000, 30000, 2000, 2000, 2000}));
    // Every slice of a wait is at most a second.
    for (qint64 slice : m_clock->sleeps)
        EXPECT_LE(slice, 1000);

    std::vector<QString> pollLines;
    for (const auto *log : run.logs())
        if (log->step == 5 && log->status == S::running)
            pollLines.push_back(log->message);
    EXPECT_EQ(pollLines, (std::vector<QString>{t(Log::waitingResult), t(Log::cloudNetworkRetry),
                                               L10nRuntime::text(Log::cloudRecognizing, {20}),
                                               L10nRuntime::text(Log::cloudRecognizing, {31}),
                                               L10nRuntime::text(Log::cloudRecognizing, {41}), t(Log::cloudFinalizing)}));
    // The shown progress never falls and creeps only with a known status.
    double shown = 0;
    for (const auto &state : run.states()) {
        EXPECT_GE(*state.progress, shown);
        shown = *state.progress;
        if (state.progressEstimated)
            EXPECT_TRUE(state.status);
    }
}

TEST_F(CloudRecognitionRunTest, JitterBoundsAndStaleWarning)
{
    for (const auto &[unit, expected] : std::vector<std::pair<double, qint64>>{{0.0, 1600}, {1.0, 2400}}) {
        m_random = unit;
        m_cloud.queue[R::task] = {ok(snapshot(10, 3)), ok(snapshot(10, 3))};
        m_service = makeService();
        const int before = m_cloud.count(R::task);
        const Drained run = drain(m_service->recognize(fresh()));
        ASSERT_FALSE(run.error);
        const auto at = m_cloud.times(R::task);
        EXPECT_EQ(at[before + 1] - at[before], expected);
    }
    // More than five minutes without an answer: one warning with stage recognizing.
    m_random = 0.5;
    std::deque<Reply> failures;
    for (int i = 0; i < 16; ++i) // 2 + 4 + 8 + 15 + 30 × 10 s pass without an answer
        failures.push_back({502, "x", {}});
    m_cloud.queue[R::task] = failures;
    m_service = makeService();
    const Drained run = drain(m_service->recognize(fresh()));
    ASSERT_FALSE(run.error);
    int stale = 0;
    for (const auto *log : run.logs())
        if (log->message == t(Log::cloudStatusStale)) {
            ++stale;
            EXPECT_EQ(log->stage, Stage::recognizing);
        }
    EXPECT_EQ(stale, 1);
}

TEST_F(CloudRecognitionRunTest, PollingGivesUpWithinItsBoundsAndKeepsTheTaskResumable)
{
    // A status that goes backwards is not believed; endless nonsense ends the
    // run with a retryable error and the record stays.
    std::deque<Reply> polls = {ok(snapshot(13, 6, 0.5))};
    for (int i = 0; i < 45; ++i)
        polls.push_back(ok(snapshot(10, 3)));
    m_cloud.queue[R::task] = polls;
    const Drained run = drain(m_service->recognize(fresh()));
    const auto error = run.endedWith<CloudAPIError>();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isRetryable());
    EXPECT_TRUE(m_tasks.record(video()));
    for (const auto &state : run.states())
        if (state.status)
            EXPECT_NE(state.stage, Stage::queued);
    EXPECT_EQ(m_cloud.count(R::cancel), 0);
}

TEST_F(CloudRecognitionRunTest, ResumptionLinesAndFailures)
{
    // A task that finished while the app was closed: R1–R4 and the finishing lines.
    writeRecord();
    nlohmann::json done = m_cloud.succeeded();
    done["resultExpiresAt"] = "2026-12-20T10:00:00.000Z";
    m_cloud.queue[R::task] = {ok(done), ok(done)};
    Drained run = drain(m_service->recognize(resumed()));
    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    expectLines(run, {
                         {4, S::done, t(Log::cloudSubmitted), Stage::submitting, 0.35},
                         {5, S::running, t(Log::waitingResult), Stage::queued, 0.36},
                         {5, S::done, t(Log::resultDone), Stage::finalizing, 0.98},
                         {5, S::running,
                          L10nRuntime::text(Log::cloudResultRetained,
                                            {CloudRecognitionRun::retentionTimeText(QStringLiteral("2026-12-20T10:00:00Z"))}),
                          Stage::finalizing, 0.98},
                         {6, S::running, t(Log::cloudDownloading), Stage::finalizing, 0.98},
                         {6, S::done, t(Log::saved), Stage::succeeded, 1.0},
                     });
    EXPECT_FALSE(m_tasks.record(video()));
    EXPECT_EQ(m_cloud.count(R::submit), 0);

    struct Case {
        const char *name;
        std::optional<RecognitionBackend> record;
        std::deque<Reply> polls;
        int step;
        std::optional<Stage> stage;
        bool recordKept;
        int cancels;
    };
    const std::vector<Case> cases = {
        {"RF2 no record", std::nullopt, {}, 5, Stage::failed, false, 0},
        {"RF2 Doubao record", RecognitionBackend::doubao, {}, 5, Stage::failed, true, 0},
        {"upload never finished", RecognitionBackend::cloud, {ok(snapshot(2, 2))}, 6, Stage::failed, false, 1},
        {"RF4 task expired", RecognitionBackend::cloud, {ok(snapshot(53, 53)), ok(snapshot(53, 53))}, 6, Stage::failed, false, 0},
        {"RF4 network kept", RecognitionBackend::cloud, {{502, "x", {}}}, 6, Stage::failed, true, 0},
        {"RF3 unparseable", RecognitionBackend::cloud, {ok(m_cloud.succeeded(m_cloud.base() + "/raw/bad.json")), ok(m_cloud.succeeded(m_cloud.base() + "/raw/bad.json"))}, 6, Stage::succeeded, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_tasks.clear(video());
        if (c.record)
            writeRecord(*c.record);
        m_cloud.queue = {{R::task, c.polls}};
        if (std::string(c.name).starts_with("RF3"))
            m_cloud.queue[R::download] = {{200, R"({"schema":"kadrel.recognition.raw/9"})", {}}};
        const int cancelsBefore = m_cloud.count(R::cancel);
        m_service = makeService();
        run = drain(m_service->recognize(resumed()));
        const auto logs = run.logs();
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs.back()->step, c.step);
        EXPECT_EQ(logs.back()->status, S::error);
        EXPECT_EQ(logs.back()->stage, c.stage);
        EXPECT_EQ(logs.back()->progress, std::nullopt);
        EXPECT_EQ(bool(m_tasks.record(video())), c.recordKept);
        EXPECT_EQ(m_cloud.count(R::cancel) - cancelsBefore, c.cancels);
        EXPECT_EQ(m_cloud.count(R::submit), 0);
    }
}

// The app goes away after submission (its service with it); a new service on
// the same data folder completes the task from the record, never submitting again.
TEST_F(CloudRecognitionRunTest, RestartAfterSubmissionCompletesWithoutASecondCharge)
{
    m_clock->park = true;
    m_cloud.queue[R::task] = {ok(snapshot(13, 6, 0.4))};
    m_cloud.queue[R::cancel] = {Reply{200, {}, {}, std::nullopt, true}}; // a quit never gets its cancel through
    {
        auto stream = m_service->recognize(fresh());
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !m_clock->sleeps.empty(); }, 60000));
        m_service.reset();
        ASSERT_TRUE(AsyncTest::waitUntil(
            [&] { return m_cloud.count(R::cancel) == 1 && m_cloud.peer().openConnections() == 0; }, 20000));
    }
    EXPECT_EQ(m_cloud.count(R::submit), 1);
    ASSERT_TRUE(m_tasks.record(video()));
    m_clock->park = false;
    m_service = makeService();
    const auto pending = m_service->pendingRecognitionTask(video());
    ASSERT_TRUE(pending);
    const Drained run = drain(m_service->recognize(resumed()));
    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    EXPECT_TRUE(run.events.back().completed());
    EXPECT_EQ(m_cloud.count(R::submit), 1);
    EXPECT_FALSE(m_tasks.record(video()));
}

#ifdef KADREL_CLOUD_RUN_HELPER
// The honest form of the restart: the app is a child process killed with
// SIGKILL after its task was submitted; started again it resumes from the
// record on disk, and the fake service never sees a second submission.
TEST_F(CloudRecognitionRunTest, KilledAppResumesFromTheRecordWithoutASecondCharge)
{
    const QString pem = m_dir.filePath(QStringLiteral("ca.pem"));
    {
        QFile file(pem);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TestCertificateAuthority::shared().caCertificate().toPem());
    }
    for (int i = 0; i < 500; ++i)
        m_cloud.queue[R::task].push_back(ok(snapshot(13, 6, 0.4)));
    const auto start = [&](const char *mode, QProcess &process) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KADREL_CLOUD_RUN_HELPER), {QString::fromLatin1(mode), m_cloud.base(), pem, video()});
        return process.waitForStarted(30000);
    };

    QProcess app;
    ASSERT_TRUE(start("run", app));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return m_cloud.count(R::task) >= 1 || app.state() == QProcess::NotRunning; }, 120000))
        << app.readAll().constData();
    ASSERT_EQ(app.state(), QProcess::Running) << app.readAll().constData();
    app.kill();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return app.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(m_cloud.count(R::submit), 1);
    ASSERT_TRUE(m_tasks.record(video()));
    EXPECT_EQ(m_tasks.record(video())->taskId, QStringLiteral("t-1"));
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("subtitle.json"))));

    m_cloud.queue.clear();
    QProcess again;
    ASSERT_TRUE(start("resume", again));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return again.state() == QProcess::NotRunning; }, 120000));
    const QByteArray output = again.readAll();
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("completed")) << output.constData();
    EXPECT_EQ(m_cloud.count(R::submit), 1);
    EXPECT_TRUE(QFileInfo::exists(dataFile(QStringLiteral("subtitle.json"))));
    EXPECT_FALSE(m_tasks.record(video()));
}
#endif

TEST(CloudRecognitionPureTest, ScheduleAndProgressTables)
{
    namespace P = CloudPollSchedule;
    const std::pair<int, qint64> backoff[] = {{-1, 30000}, {0, 2000}, {1, 2000}, {2, 4000}, {3, 8000}, {4, 15000}, {5, 30000}, {9, 30000}};
    for (const auto &[failures, ms] : backoff)
        EXPECT_EQ(P::backoffMs(failures), ms) << failures;
    EXPECT_EQ(P::clampPollDelay(100), 1000);
    EXPECT_EQ(P::clampPollDelay(60000), 30000);
    EXPECT_EQ(P::jittered(400, 1.0), 500);
    EXPECT_EQ(P::jittered(2000, 0.0), 1600);
    EXPECT_EQ(P::jittered(2000, 1.0), 2400);

    struct Row {
        int status, stage;
        std::optional<double> progress;
        double shown;
    };
    const Row rows[] = {
        {10, 3, std::nullopt, 0.36}, {12, 5, 0.9, 0.38}, {11, 4, 0.1, 0.30}, {11, 4, 0.9, 0.355},
        {13, 6, 0.2, 0.40},          {13, 6, 0.9, 0.895}, {14, 7, 0.5, 0.90}, {14, 7, 1.5, 0.975},
        {15, 8, 0.99, 0.975},        {50, 50, 0.1, 1.0},  {51, 51, 0.4, 0.4}, {10, -1, std::nullopt, 0.40},
    };
    for (const Row &row : rows) {
        nlohmann::json j = snapshot(row.status, row.stage, row.progress);
        EXPECT_DOUBLE_EQ(P::displayProgress(CloudTaskSnapshot::fromJson(j)), row.shown) << j.dump();
    }
    EXPECT_DOUBLE_EQ(P::interpolationCap(Stage::queued), 0.375);
    EXPECT_DOUBLE_EQ(P::interpolationCap(Stage::uploading), 0.395);

    // Upload percents: 0 first, halves up, only rising, capped at 100.
    CloudUploadProgressBridge bridge;
    std::vector<int> emitted;
    for (double f : {0.0, 0.124, 0.125, 0.125, 0.7, 0.4, 0.71, 3.0})
        bridge.forward(f, [&](int p) { emitted.push_back(p); });
    EXPECT_EQ(emitted, (std::vector<int>{0, 12, 13, 70, 71, 100}));

    const QString withMs = CloudRecognitionRun::retentionTimeText(QStringLiteral("2026-12-20T10:00:00.250Z"));
    EXPECT_EQ(withMs, CloudRecognitionRun::retentionTimeText(QStringLiteral("2026-12-20T10:00:00Z")));
    EXPECT_NE(withMs, QStringLiteral("2026-12-20T10:00:00Z"));
    EXPECT_EQ(CloudRecognitionRun::retentionTimeText(QStringLiteral("soon")), QStringLiteral("soon"));

    using K = CloudAPIError::Kind;
    const std::pair<int, std::pair<qint64, K>> terminal[] = {{52, {0, K::taskCanceled}}, {53, {41001, K::taskExpired}}, {10, {50001, K::internalError}}};
    for (const auto &[status, expected] : terminal) {
        const CloudAPIError e = CloudRecognitionRun::terminalError(CloudTaskSnapshot::fromJson(snapshot(status, status)));
        EXPECT_EQ(e.code, expected.first);
        EXPECT_EQ(e.kind, expected.second);
    }
}

TEST(CloudRecognitionPureTest, CancelAnswersBecomeBillingOutcomes)
{
    using O = RecognitionCancelResult::Outcome;
    const auto response = [](int http, qint64 code, std::optional<int> status, std::optional<qint64> frozen,
                             std::optional<qint64> charged) {
        CloudCancelResponse r{http, code, std::nullopt};
        if (status) {
            CloudCancelResult result;
            result.status = IntCode::lenient<CloudTaskStatus>(*status);
            result.frozenPoints = frozen;
            result.chargedPoints = charged;
            r.result = result;
        }
        return r;
    };
    struct Case {
        CloudCancelResponse answer;
        std::optional<qint64> handedFrozen;
        RecognitionCancelResult expected;
    };
    const auto tier = SubtitleCancelBillingTier::half;
    const Case cases[] = {
        {response(202, 0, 15, 100, std::nullopt), 100, {O::cancelling, tier, 100, 0, 0}},
        {response(200, 0, 52, std::nullopt, 30), 100, {O::final, tier, 100, 30, 70}},
        {response(200, 0, 52, std::nullopt, 130), 100, {O::final, tier, 100, 130, 0}},
        {response(200, 0, std::nullopt, std::nullopt, std::nullopt), 40, {O::final, tier, 40, 0, 40}},
        {response(200, 0, 52, 80, 10), std::nullopt, {O::final, tier, 80, 10, 70}},
        {response(200, 0, 52, 80, 10), -5, {O::final, tier, 0, 10, 0}},
        {response(409, 40901, 50, std::nullopt, std::nullopt), 10, {O::alreadySucceeded, tier, 10, 0, 0}},
        {response(409, 40901, 51, std::nullopt, std::nullopt), 10, {O::alreadyFailed, tier, 10, 0, 0}},
        {response(409, 40901, 53, std::nullopt, std::nullopt), 10, {O::alreadyExpired, tier, 10, 0, 0}},
        {response(409, 40901, 52, std::nullopt, std::nullopt), 10, {O::unknown, tier, 10, 0, 0}},
        {response(500, 50001, std::nullopt, std::nullopt, std::nullopt), std::nullopt, {O::unknown, tier, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecognitionCancelPlanner::result(c.answer, tier, c.handedFrozen), c.expected);
}
