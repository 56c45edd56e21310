/*
 * Drives fresh cloud recognition runs from audio extraction to the saved subtitle, and through the
 * ways they fail or are cancelled. Each test scripts the fake cloud's replies per route, then
 * judges the run by its log lines, its closing event, the files next to the video and the requests
 * the cloud received. A recurring rule is tested from several sides: an unsubmitted task is
 * cancelled on the server, while a submitted one keeps its record as long as it can be resumed.
 * Tests that need a run held midway park the virtual clock.
 */
#include "Services/Subtitle/CloudRecognitionRunFixture.h"

#include "Foundation/CancellationError.h"
#include "Foundation/FormatUtils.h"
#include "Foundation/JsonFileWriter.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Services/Storage/StorageSupport.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <deque>
#include <map>

using namespace CloudRecognitionTesting;

TEST_F(CloudRecognitionRunTest, FreshRunWritesItsThirteenLinesAndTheVideosFiles)
{
    // One poll in the queue with progress, then success.
    m_cloud.queue[R::task] = {ok(snapshot(10, 3))};
    const Drained run = drain(m_service->recognize(fresh()));

    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    // Progress never steps back across the six steps. Step 5 logs twice at 0.36: once when waiting
    // starts and once when the poll reports the queue.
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
    // Once the result is saved the record has done its job, and leaving it would offer a finished
    // task for resumption.
    EXPECT_FALSE(m_tasks.record(video()));

    // The ticket request names the streamed file's digest; the upload sends exactly those bytes.
    const QString audio = dataFile(QStringLiteral("talk.final-subtitle.mp3"));
    const QByteArray digest = StorageSupport::sha256HexOfFile(audio, 4096).toUtf8();
    const auto tickets = m_cloud.requests(R::ticket);
    // The size is asserted before indexing, and also shows that one successful upload needs no
    // second ticket.
    ASSERT_EQ(tickets.size(), 1u);
    const auto body = nlohmann::json::parse(tickets[0].body.toStdString());
    EXPECT_EQ(body["filename"], "talk.final-subtitle.mp3");
    EXPECT_EQ(body["contentType"], "audio/mpeg");
    EXPECT_EQ(body["sha256"], digest.toStdString());
    EXPECT_EQ(body["size"], QFileInfo(audio).size());
    // Encoding need not keep the clip's 2.0 seconds to the millisecond, hence the tolerance of
    // 100.
    EXPECT_NEAR(body["durationHintMs"].get<double>(), 2000, 100);
    EXPECT_EQ(tickets[0].header("Authorization"), "Bearer key");
    EXPECT_FALSE(tickets[0].header("Idempotency-Key").isEmpty());
    const auto uploads = m_cloud.requests(R::upload);
    ASSERT_EQ(uploads.size(), 1u);
    // The digest the peer computed over the received body equals the one promised in the ticket
    // request, so what was sent is what was announced.
    EXPECT_EQ(uploads[0].bodySha256Hex, digest);
    EXPECT_EQ(uploads[0].header("x-amz-meta-task"), "t-1");

    // Cloud states: upload percents rise from 0.12 to 0.30, then the submission, the polls.
    const auto states = run.states();
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states.front().stage, Stage::uploading);
    EXPECT_GE(*states.front().progress, 0.12);
    // Searching from the back finds the last upload state, which must have reached the end of the
    // upload band at 0.30.
    const auto lastUpload = std::find_if(states.rbegin(), states.rend(), [](const auto &s) { return s.stage == Stage::uploading; });
    EXPECT_DOUBLE_EQ(*lastUpload->progress, 0.30);
    double shown = 0;
    // Each state is held against the one before it. Equal values are allowed, a drop is not, and
    // the last one must be 1.0.
    for (const auto &state : states) {
        EXPECT_GE(*state.progress, shown);
        shown = *state.progress;
    }
    EXPECT_DOUBLE_EQ(shown, 1.0);
    EXPECT_FALSE(m_service->isBusy());
}

TEST_F(CloudRecognitionRunTest, StepOneToTwoFailuresEndWithTheirLines)
{
    // `arrange` breaks one thing just before the run. An empty `message` means the text is not
    // compared, and the prefix of `name` selects the extra checks for F8.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int step;
        std::optional<Stage> stage;
        std::function<QString()> message;
    };
    const QString tooLarge = L10nRuntime::text(L10nKeys::CloudError::tooLarge);
    // The probe failure is the one case whose error line has no stage. In F8 the ticket accepts 10
    // bytes at most, so the extracted audio is refused before any upload.
    const Case cases[] = {
        {"F1 no client", [&] { m_service = makeService(false); }, 1, Stage::failed,
         [] { return CloudAPIError::notConfigured().errorDescription(); }},
        {"F2 probe fails", [&] { m_video = m_dir.filePath(QStringLiteral("missing.mp4")); }, 1, std::nullopt,
         [] { return QString(); }},
        {"F8 first ticket too small", [&] { m_cloud.queue[R::ticket] = {ok(m_cloud.ticketData(QStringLiteral("t-9"), 10))}; },
         2, Stage::failed, [] { return QString(); }},
    };
    // A copy, because the probe case redirects `m_video` and the next case needs the real clip
    // back.
    const QString realVideo = video();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The order counts: the video and the service are restored first, then `arrange` may
        // replace either. The other way round the set-up would be undone.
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
        if (!c.message().isEmpty()) {
            EXPECT_EQ(logs.back()->message, c.message());
        }
        EXPECT_FALSE(m_tasks.record(video()));
        if (std::string(c.name).starts_with("F8")) {
            // The ticket had already created a task on the server, so giving up before the upload
            // still costs one cancel.
            EXPECT_EQ(m_cloud.count(R::cancel), cancelsBefore + 1);
            EXPECT_EQ(m_cloud.count(R::upload), 0);
            const qint64 size = QFileInfo(dataFile(QStringLiteral("talk.final-subtitle.mp3"))).size();
            // The message names both sizes, the actual one and the ticket's limit of 10, so the
            // real file is measured to build the expected text.
            EXPECT_EQ(logs.back()->message, L10nRuntime::text(L10nKeys::CloudError::audioTooLarge,
                                                              {FormatUtils::fileSize(size), FormatUtils::fileSize(10)}));
        }
    }
}

// Failures from the ticket on: line F10 (or F9), the stream's error, the server
// cancel of an unsubmitted task, and whether the task record stays for a resumption.
TEST_F(CloudRecognitionRunTest, LaterFailuresCancelUnsubmittedTasksAndKeepOnlyResumableRecords)
{
    // A complete result, of which the cut-off case sends 40 bytes while announcing the full
    // length.
    const QByteArray cutOff = rawResult();
    // The fake cloud's own address with only the scheme changed, so nothing but the missing https
    // can be the reason for refusal.
    const QString plainLink = m_cloud.base().replace(QStringLiteral("https:"), QStringLiteral("http:")) + QStringLiteral("/raw/r.json");
    // A script of replies per route and what must remain after the run. Routes without an entry
    // keep the fake cloud's default behaviour.
    struct Case {
        const char *name;
        std::map<R, std::deque<Reply>> script;
        bool serverCancel;
        bool recordKept;
        bool issue; // ends with a result issue and no error
    };
    // The split follows the submission. Failures from the upload to the submission itself cancel
    // the task and keep no record. Later ones send no cancel and keep the record while the result
    // could still be fetched, except when the task itself failed. A refused first ticket leaves
    // nothing to cancel. In the renewal case the 500 on upload leads to a second ticket request,
    // and that one is refused.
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
        // The file and the record are removed so that the checks below speak for this case alone.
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
            // The link is refused before any request goes out, so the download count must not
            // move.
            EXPECT_EQ(m_cloud.count(R::download), downloadsBefore);
            // The empty default turns a different ending into a failed comparison instead of a
            // crash.
            EXPECT_EQ(run.endedWith<CloudAPIError>().value_or(CloudAPIError()).serverMessage,
                      L10nRuntime::text(L10nKeys::CloudError::downloadURLMissing));
        }
        const auto logs = run.logs();
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs.back()->step, 6);
        EXPECT_EQ(logs.back()->status, S::error);
        // A fresh run ends its error line with progress 1.0, whereas the resumption tests expect
        // none there.
        EXPECT_EQ(logs.back()->progress, std::optional<double>(1.0));
        // An unreadable result is an ending of its own: the task succeeded and the raw file is
        // kept, so the stream closes with an issue naming that file and throws no error.
        if (c.issue) {
            EXPECT_FALSE(run.error);
            EXPECT_EQ(logs.back()->stage, Stage::succeeded);
            ASSERT_TRUE(run.events.back().resultIssue());
            EXPECT_EQ(run.events.back().resultIssue()->rawFileName, QStringLiteral("recognition.raw.json"));
        } else {
            EXPECT_TRUE(run.error);
            EXPECT_EQ(logs.back()->stage, Stage::failed);
            // Formats the text with a marker as its argument and keeps what stands before the
            // marker. That gives the fixed opening of the message without knowing the error text
            // that follows.
            const QString failedPrefix = L10nRuntime::text(Log::cloudFailed, {QStringLiteral("\x01")}).section(QChar(1), 0, 0);
            EXPECT_TRUE(logs.back()->message.startsWith(failedPrefix)) << logs.back()->message.toStdString();
        }
        // Unused replies, such as the rest of the 61, must not reach a later run.
        m_cloud.queue.clear();
    }
}

// The record is what lets a paid task be picked up again after a quit: when
// it cannot be written the run goes on, but tells that, with the disk's reason.
TEST_F(CloudRecognitionRunTest, ATaskThatCannotBeRecordedIsToldWithTheReason)
{
    // Something that is no file stands where the record goes: every write of it fails.
    const QString recordPath = RecognitionTaskRepository::filePath(video());
    // A directory at the record's path makes the write fail without touching permissions.
    ASSERT_TRUE(QDir().mkpath(recordPath));
    QString reason;
    try {
        // Writing to the same path through the same writer yields the system's own wording of the
        // failure, so the expected reason need not be spelled out here.
        JsonFileWriter::writeBytes(recordPath, "{}");
    } catch (const JsonWriteError &error) {
        reason = error.message();
    }
    ASSERT_FALSE(reason.isEmpty());

    const Drained run = drain(m_service->recognize(fresh()));

    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    ASSERT_TRUE(run.events.back().completed()) << "the paid run goes on";
    const auto logs = run.logs();
    // Found by its content rather than by position, because the line comes in the middle of a run
    // that goes on.
    const auto told = std::find_if(logs.begin(), logs.end(), [&](const SubtitleLogEntry *log) {
        return log->status == S::error && log->message.contains(reason);
    });
    ASSERT_NE(told, logs.end()) << reason.toStdString();
    // The record is first written in the step that obtains the ticket, so the warning belongs to
    // step 2, before the audio is uploaded.
    EXPECT_EQ((*told)->step, 2);
}

TEST_F(CloudRecognitionRunTest, RenewedTicketBecomesTheTaskOfTheRunItsRecordAndItsCancel)
{
    // The failed upload makes the run ask for a second ticket, which answers with a different
    // task, t-2. From then on t-1 must appear nowhere.
    m_cloud.queue[R::upload] = {{500, {}, {}}};
    m_cloud.queue[R::ticket] = {ok(m_cloud.ticketData(QStringLiteral("t-1"))), ok(m_cloud.ticketData(QStringLiteral("t-2")))};
    m_clock->park = true; // hold the run in its first poll wait
    m_cloud.queue[R::task] = {ok(snapshot(13, 6, 0.5))};
    auto stream = m_service->recognize(fresh());
    // A sleep on the parked clock is the sign that the run has submitted and reached its wait.
    // Until then the requests below may not have been made.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return !m_clock->sleeps.empty(); }, 60000));

    const auto tickets = m_cloud.requests(R::ticket);
    ASSERT_EQ(tickets.size(), 2u);
    // The renewal repeats the first request, same key and same body.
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
    // The stream is drained only now, so that the cancelled run can unwind and report its ending.
    const Drained run = AsyncTest::run(drainTask(std::move(stream)));
    EXPECT_TRUE(run.endedWith<CancellationError>());
    // The interface settles the cancel; the run sends none of its own.
    m_cloud.queue[R::cancel] = {ok({{"taskId", "t-2"}, {"status", 52}, {"frozenPoints", 30}, {"chargedPoints", 12}})};
    // The refund comes from the handed-over 30 frozen points less the 12 charged, which is 18.
    const auto settled = AsyncTest::run(m_service->resolveCancel(*handOff));
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->outcome, RecognitionCancelResult::Outcome::final);
    EXPECT_EQ(settled->chargedPoints, 12);
    EXPECT_EQ(settled->refundedPoints, 18);
    // One request in total proves that the run added no cancel of its own to the one sent here.
    EXPECT_EQ(m_cloud.count(R::cancel), 1);
    EXPECT_TRUE(m_cloud.requests(R::cancel).at(0).target.contains("/t-2/"));
    // The record may go because the server has confirmed the end of the task.
    EXPECT_FALSE(m_tasks.record(video()));
}

TEST_F(CloudRecognitionRunTest, DroppedStreamCancelsOnTheServerAndClearsTheRecordOnceAnswered)
{
    m_clock->park = true;
    m_cloud.queue[R::task] = {ok(snapshot(10, 3))};
    {
        // The stream is never read to its end; leaving this block destroys it, and that alone must
        // cancel the run.
        auto stream = m_service->recognize(fresh());
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return !m_clock->sleeps.empty(); }, 60000));
        // Shows that a record existed before the drop, so its absence at the end means it was
        // cleared.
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
