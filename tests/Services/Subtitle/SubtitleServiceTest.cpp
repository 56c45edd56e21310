/*
 * Drives whole recognition runs of `SubtitleService` against two local HTTP peers, one answering
 * as the Doubao speech service and one as object storage, while real media tools make the audio
 * from small clips. A test queues the replies its run will consume, drains the event stream and
 * then compares the log steps, the files in the video's data folder, the task record and the
 * requests the peers received. Waits between polls go through `VirtualClock`, so they pass at once
 * or hold a run in place for a cancel. The uploaded audio may be deleted after the stream has
 * ended, so tests wait for that request separately. The last two tests call static helpers without
 * the fixture.
 */
#include "Foundation/CancellableAwait.h"
#include "Foundation/CancellationError.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/Subtitle/RecognitionRawEnvelope.h"
#include "Services/FFmpegRunner.h"
#include "Services/Recognition/DoubaoASRClient.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Storage/AudioObjectStorageFactory.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/DrainedSubtitleEvents.h"
#include "support/EditorWindowFixture.h"
#include "support/FakeHttpPeer.h"
#include "support/MediaToolTestSupport.h"
#include "support/QuietAppLog.h"
#include "support/TestMedia.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

namespace Log = L10nKeys::SubtitleLog;
using namespace std::chrono_literals;

using namespace SubtitleEventTesting;

// Waits are recorded and pass at once, or, for `parked`, last until the run is cancelled.
struct VirtualClock {
    std::vector<std::chrono::milliseconds> sleeps;
    bool parked = false;
    // Counts the parked waits begun so far and never goes down. A test with two runs therefore
    // waits for 1 and later for 2.
    int parkedCount = 0;
};

// The parameters are taken by value because the coroutine outlives the call that made it. Holding
// the clock by `shared_ptr` keeps it valid even when the service is destroyed during a parked
// wait.
QCoro::Task<void> virtualSleep(std::shared_ptr<VirtualClock> clock, std::chrono::milliseconds duration, CancellationToken token)
{
    // Recorded before the wait itself, so a parked or cancelled sleep is in the list too.
    clock->sleeps.push_back(duration);
    if (clock->parked) {
        ++clock->parkedCount;
        // A day is far beyond the time limits in these tests, so a parked wait ends through the
        // token and not by running out.
        auto forever = QCoro::sleepFor(24h);
        co_await CancellableAwait::run(std::move(forever), token);
    }
    // A wait that passes at once still honours a cancel, as a real sleep would.
    token.throwIfCancelled();
}

// One utterance, which becomes a document with exactly one cue.
const QByteArray resultBody = R"({"audio_info":{"duration":2000},"result":{"text":"hello world",
    "utterances":[{"text":"hello world","start_time":100,"end_time":1500,"words":[]}]}})";

// The HTTP status is 200 even for a failure; the outcome travels in the `X-Api-Status-Code`
// header. In these tests 20000000 accepts a submit or finishes a task, 20000001 and 20000002 mean
// it is still queued or running, 20000003 means silence, and the 45... codes are refusals.
FakeHttpPeer::Reply doubao(const char *status, QByteArray body = {}, const char *message = "ok")
{
    return {200, std::move(body), {{"X-Api-Status-Code", status}, {"X-Api-Message", message}}};
}

class SubtitleServiceTest : public ::testing::Test
{
protected:
    // The service is built in the body, when the default initializers of all members, the clock
    // included, have run.
    SubtitleServiceTest() { m_service = makeService(); }

    // Also called in the middle of a test to stand for a restart: the new service shares the
    // peers, the clock and the files on disk with the one before it.
    std::unique_ptr<SubtitleService> makeService()
    {
        SubtitleService::Collaborators collaborators;
        collaborators.ffmpegRunner = &m_runner;
        collaborators.videoService = &m_videoService;
        collaborators.asrClient = std::make_shared<DoubaoASRClient>(std::make_shared<StorageHttpSession>(m_doubaoPeer.port()));
        collaborators.documents = &m_documents;
        collaborators.importer = &m_importer;
        SubtitleService::Options options;
        // The storage is built from the settings the service passes in, and only its connection is
        // redirected to the local peer. Links and `Host` headers still name the real bucket, which
        // lets tests check the bucket that was chosen.
        options.makeStorage = [this](const StorageSettings &settings) {
            m_storageRequests.push_back(settings);
            return AudioObjectStorageFactory::make(settings, std::make_shared<StorageHttpSession>(m_storagePeer.port()));
        };
        // The clock is captured by its own shared pointer and not through `this`, and each sleep
        // gets a copy.
        options.sleep = [clock = m_clock](std::chrono::milliseconds d, CancellationToken t) { return virtualSleep(clock, d, t); };
        return std::make_unique<SubtitleService>(std::move(collaborators), std::move(options));
    }

    // Both providers are filled in with the same bucket, so `kind` alone decides which of them is
    // used.
    static StorageSettings storage(StorageKind kind = StorageKind::volcengineTOS, const QString &bucket = QStringLiteral("b"))
    {
        StorageSettings settings;
        settings.kind = kind;
        settings.tos = {QStringLiteral("AKID"), QStringLiteral("S3cret"), QStringLiteral("cn-beijing"), bucket, {}};
        settings.oss = {QStringLiteral("AKID"), QStringLiteral("sec"), QStringLiteral("cn-hangzhou"), bucket};
        return settings;
    }
    // The default name has a second dot on purpose: only the last suffix may be dropped, so the
    // data folder is `talk.final` and not `talk`.
    QString makeVideo(const QString &name = QStringLiteral("talk.final.mp4"))
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(TestMedia::makeClip(path, 2.0));
        return path;
    }
    // A new run, which extracts, uploads and submits. `resume` below relies on a task record
    // already on disk instead.
    SubtitleRecognitionRequest direct(const QString &video) const
    {
        return {SubtitleRecognitionRequest::Doubao{video, QStringLiteral("key"), storage(), RecognitionAudioQuality::kbps32}};
    }
    SubtitleRecognitionRequest resume(const QString &video, const StorageSettings &settings = storage()) const
    {
        return {SubtitleRecognitionRequest::DoubaoResume{video, QStringLiteral("key"), settings}};
    }
    // Puts down the record an earlier run would have left, so that a resumption has something to
    // pick up. The task id is the same for each video; a test that cares about the bucket passes
    // an upload location.
    void writeRecord(const QString &video, RecognitionBackend backend = RecognitionBackend::doubao,
                     std::optional<RecognitionTaskRecord::UploadLocation> location = std::nullopt)
    {
        RecognitionTaskRecord record;
        record.backend = backend;
        record.taskId = QStringLiteral("rid-1");
        record.objectKey = QStringLiteral("audios/old.mp3");
        record.videoPath = video;
        record.createdAt = QDateTime::currentDateTimeUtc();
        record.stage = 1;
        record.uploadLocation = location;
        EXPECT_FALSE(m_tasks.save(record, video));
    }
    // In order of arrival and since the fixture began, so a test with several runs has to compare
    // against an earlier count.
    QList<QByteArray> storageMethods() const
    {
        QList<QByteArray> methods;
        for (const auto &request : m_storagePeer.requests())
            methods.append(request.method);
        return methods;
    }
    // `count` is the total for the whole test, not the number of new deletes: after a first run
    // has removed its file, the second one waits for 2.
    bool waitForDelete(qsizetype count = 1)
    {
        return AsyncTest::waitUntil([&] { return storageMethods().count("DELETE") >= count; }, 20000);
    }

    // Declared first, so it is destroyed last and stays in effect while the other members shut
    // down.
    QuietAppLog m_quiet;
    QTemporaryDir m_dir;
    FakeHttpPeer m_doubaoPeer;
    FakeHttpPeer m_storagePeer;
    FFmpegRunner m_runner{MediaToolTestSupport::systemTools()};
    VideoService m_videoService{MediaToolTestSupport::systemTools()};
    SubtitleDocumentRepository m_documents;
    RecognitionImporter m_importer{m_documents};
    RecognitionTaskRepository m_tasks;
    std::shared_ptr<VirtualClock> m_clock = std::make_shared<VirtualClock>();
    std::vector<StorageSettings> m_storageRequests;
    // Declared last and so destroyed first, while the objects it points to, and the fixture its
    // storage factory captured, still exist.
    std::unique_ptr<SubtitleService> m_service;
};

TEST_F(SubtitleServiceTest, DoubaoRunLogsSixStepsAndSavesIntoTheVideosDataFolder)
{
    const QString video = makeVideo();
    // This one reply answers the upload. None is queued for the delete, since the test only asks
    // whether it was sent.
    m_storagePeer.enqueue({200, {}, {}});
    // The replies are used in order: one for the submit, then three for the polls, of which only
    // the last carries a result.
    m_doubaoPeer.enqueue(doubao("20000000"));
    m_doubaoPeer.enqueue(doubao("20000001", {}, "queued"));
    m_doubaoPeer.enqueue(doubao("20000002", {}, "running"));
    m_doubaoPeer.enqueue(doubao("20000000", resultBody));

    const Drained run = drain(m_service->recognize(direct(video)));

    ASSERT_FALSE(run.error) << (run.messages().empty() ? "" : run.messages().back().toStdString());
    using S = SubtitleLogStatus;
    // Step 5 is logged as running three times: once when polling starts and once for each of the
    // two answers that say the task is not finished.
    EXPECT_EQ(run.steps(), (std::vector<std::pair<int, S>>{
                               {1, S::running}, {1, S::done}, {2, S::running}, {2, S::done}, {3, S::running},
                               {3, S::done}, {4, S::running}, {4, S::done}, {5, S::running}, {5, S::running},
                               {5, S::running}, {5, S::done}, {6, S::running}, {6, S::done}}));
    for (const auto &event : run.events)
        if (const auto *log = event.log()) {
            EXPECT_EQ(log->totalSteps, 6);
        }
    const auto messages = run.messages();
    // The indexes follow the step list above: 4 is the start of the upload, 9 and 10 are the two
    // unfinished polls, 13 is the closing line.
    EXPECT_EQ(messages[4], L10nRuntime::text(Log::uploading, {QStringLiteral("TOS")}));
    // The arguments are the provider's own message, the number of the poll and the seconds until
    // the next one. They have to agree with the sleeps recorded by the clock.
    EXPECT_EQ(messages[9], L10nRuntime::text(Log::processingStatus, {QStringLiteral("queued"), 1, 5}));
    EXPECT_EQ(messages[10], L10nRuntime::text(Log::processingStatus, {QStringLiteral("running"), 2, 7}));
    EXPECT_EQ(messages[13], L10nRuntime::text(Log::saved));
    // Two waits for three polls: there is none before the first poll and none after the final
    // answer, and the pause grows from 5 to 7 seconds.
    EXPECT_EQ(m_clock->sleeps, (std::vector<std::chrono::milliseconds>{5s, 7s}));

    ASSERT_TRUE(run.events.back().completed());
    const SubtitleDocument &document = *run.events.back().completed();
    ASSERT_EQ(document.cues.size(), 1u);
    EXPECT_EQ(document.cues[0].text, QStringLiteral("hello world"));

    // Everything lands in this video's own folder; the audio stays, the record is gone.
    const QString folder = m_dir.filePath(QStringLiteral("kadrel-data/talk.final"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/talk.final-subtitle.mp3")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/subtitle.json")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/recognition.raw.json")));
    // The record exists to resume an unfinished task, so a completed run must remove it.
    EXPECT_FALSE(m_tasks.record(video));

    // Upload under the path's key, then the submit with the presigned link, then the delete.
    ASSERT_TRUE(waitForDelete());
    EXPECT_EQ(storageMethods(), (QList<QByteArray>{"PUT", "DELETE"}));
    const QByteArray key = SubtitleService::audioObjectKey(video).toUtf8();
    EXPECT_EQ(m_storagePeer.requests()[0].target, "/" + key);
    EXPECT_EQ(m_storagePeer.requests()[1].target, "/" + key);
    // One submit and three polls.
    ASSERT_EQ(m_doubaoPeer.requests().size(), 4);
    // The speech service fetches the audio itself, so the submit must carry the bucket's public
    // address and the same key the upload used.
    EXPECT_TRUE(m_doubaoPeer.requests()[0].body.contains("https://b.tos-cn-beijing.volces.com/" + key))
        << m_doubaoPeer.requests()[0].body.constData();
    EXPECT_FALSE(m_service->isBusy());
}

TEST_F(SubtitleServiceTest, DoubaoRunFailuresEndAtTheirStepAndCleanUp)
{
    // `storage` and `service` hold just the replies a run should consume, so the size of `service`
    // is also the expected number of calls. A failed upload stored nothing and expects no delete;
    // once the upload has succeeded, the file has to go however the run ends.
    const struct {
        const char *name;
        QList<FakeHttpPeer::Reply> storage;
        QList<FakeHttpPeer::Reply> service;
        std::pair<int, SubtitleLogStatus> last;
        bool deletes;
        bool issue;
    } cases[] = {
        {"upload refused", {{403, "<Error><Code>AccessDenied</Code></Error>", {}}}, {}, {3, SubtitleLogStatus::error}, false, false},
        {"submit refused", {{200, {}, {}}}, {doubao("45000001")}, {4, SubtitleLogStatus::error}, true, false},
        {"task failed", {{200, {}, {}}}, {doubao("20000000"), doubao("45000002", {}, "bad audio")}, {5, SubtitleLogStatus::error}, true, false},
        {"silent", {{200, {}, {}}}, {doubao("20000000"), doubao("20000003")}, {6, SubtitleLogStatus::done}, true, false},
        // A connection closed before any answer ends the step; nothing is sent again.
        {"upload hung up", {{.closeWithoutAnswer = true}}, {}, {3, SubtitleLogStatus::error}, false, false},
        {"submit hung up", {{200, {}, {}}}, {{.closeWithoutAnswer = true}}, {4, SubtitleLogStatus::error}, true, false},
    };
    const QString video = makeVideo();
    qsizetype deletes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &reply : c.storage)
            m_storagePeer.enqueue(reply);
        for (const auto &reply : c.service)
            m_doubaoPeer.enqueue(reply);
        // The peers keep their requests across the cases, so each run is measured as a difference
        // from the counts before it.
        const qsizetype puts = storageMethods().count("PUT");
        const qsizetype calls = m_doubaoPeer.requests().size();
        const Drained run = drain(m_service->recognize(direct(video)));
        // Exactly one upload per run, also after a refusal or a closed connection: the service
        // must not retry by itself.
        EXPECT_EQ(storageMethods().count("PUT") - puts, 1);
        EXPECT_EQ(m_doubaoPeer.requests().size() - calls, c.service.size());
        ASSERT_FALSE(run.steps().empty());
        EXPECT_EQ(run.steps().back(), c.last);
        // Silence counts as a result: its run ends at step 6 as done and without an exception.
        if (c.last.second == SubtitleLogStatus::error)
            EXPECT_TRUE(run.error);
        else
            EXPECT_FALSE(run.error);
        EXPECT_FALSE(m_tasks.record(video));
        if (c.deletes) {
            // A running total: the refused submit brings it to 1, the failed task to 2, the silent
            // run to 3 and the submit that hung up to 4.
            ASSERT_TRUE(waitForDelete(++deletes));
        }
        // Compared exactly after the wait, which also notices a delete from a run that uploaded
        // nothing.
        EXPECT_EQ(storageMethods().count("DELETE"), deletes);
        EXPECT_FALSE(m_service->isBusy());
    }
    // The silent run saved a document marked silent, with both closing lines in order.
    const auto document = m_service->loadDocument(video);
    ASSERT_TRUE(document && document->recognition);
    EXPECT_TRUE(document->recognition->silent);
}

TEST_F(SubtitleServiceTest, DoubaoAnswerWithNonFiniteExtrasSavesItsDocumentAndKeepsTheRawAnswer)
{
    // The extras are numbers written as strings. "nan" and "inf" are not finite, and "1e400" lies
    // beyond the largest double, about 1.8e308. The 0.75 and the 0.5 are ordinary values that must
    // survive next to them.
    const QByteArray body = R"({"result":{"text":"a b c","utterances":[
        {"text":"a","start_time":0,"end_time":500,"additions":
            {"emotion":"happy","emotion_score":"nan","gender":"male","gender_score":"1e400","volume":"inf"}},
        {"text":"b","start_time":500,"end_time":900,"additions":
            {"emotion":"sad","emotion_score":"0.75","gender":"female","gender_score":"-inf","volume":"-1e400"}},
        {"text":"c","start_time":900,"end_time":1200,"additions":{"volume":"0.5"}}]}})";
    const QString video = makeVideo();
    m_storagePeer.enqueue({200, {}, {}});
    m_doubaoPeer.enqueue(doubao("20000000"));
    m_doubaoPeer.enqueue(doubao("20000000", body));

    const Drained run = drain(m_service->recognize(direct(video)));

    ASSERT_FALSE(run.error) << (run.messages().empty() ? "" : run.messages().back().toStdString());
    ASSERT_TRUE(run.events.back().completed());
    const auto saved = m_service->loadDocument(video);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->cues.size(), 3u);
    // Gives nothing both when a cue has no annotations and when the key is absent, so a missing
    // entry can be told from an entry without a score.
    const auto annotation = [&](std::size_t cue, const char *key) -> std::optional<SubtitleAnnotation> {
        const auto &annotations = saved->cues[cue].annotations;
        if (!annotations || !annotations->count(QString::fromLatin1(key)))
            return std::nullopt;
        return annotations->at(QString::fromLatin1(key));
    };
    // The labels stay; the numbers no document can hold are left out.
    ASSERT_TRUE(annotation(0, "emotion") && annotation(0, "gender"));
    // Emotion and gender have a label, so they stay and lose only the score. Volume is nothing but
    // its number, so the whole entry goes.
    EXPECT_FALSE(annotation(0, "emotion")->score);
    EXPECT_FALSE(annotation(0, "gender")->score);
    EXPECT_FALSE(annotation(0, "volume"));
    ASSERT_TRUE(annotation(1, "emotion") && annotation(1, "gender"));
    // A usable score is kept although the gender score of the same utterance is dropped.
    EXPECT_EQ(annotation(1, "emotion")->score, 0.75);
    EXPECT_FALSE(annotation(1, "gender")->score);
    EXPECT_FALSE(annotation(1, "volume"));
    ASSERT_TRUE(annotation(2, "volume"));
    EXPECT_EQ(annotation(2, "volume")->value->asNumber(), 0.5);
    EXPECT_FALSE(m_tasks.record(video));

    // The answer is kept as it came, and importing it again gives the same cues.
    QFile raw(m_dir.filePath(QStringLiteral("kadrel-data/talk.final/recognition.raw.json")));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const auto envelope = RecognitionRawEnvelope::decode(raw.readAll());
    ASSERT_TRUE(envelope.raw.body);
    // Compared as JSON values, so spacing does not matter, but the strings such as "nan" must
    // still be there: only the document is cleaned, not the stored answer.
    EXPECT_EQ(*envelope.raw.body, SubtitleJSONValue::fromJson(nlohmann::json::parse(body.toStdString())));
    // The first `readAll` left the position at the end of the file; without going back the import
    // would get no bytes.
    raw.seek(0);
    RecognitionParseContext context;
    context.videoPath = video;
    const SubtitleDocument again = m_importer.importRaw(raw.readAll(), context, video);
    EXPECT_EQ(again.cues, saved->cues);
}

// A finished task's answer is paid for, whatever its form: one the reader
// cannot turn into subtitles ends the run as a result it cannot read, with the
// answer kept in the video's data folder, never as a failed query.
TEST_F(SubtitleServiceTest, DoubaoAnswersItCannotReadEndAsResultProblemsWithTheAnswerKept)
{
    // The outer object is a level too, so `maxDepth + 1` arrays come to `maxDepth + 2`. The next
    // body has `maxDepth - 1` arrays and so exactly `maxDepth` levels; the envelope's root and its
    // `raw` object add two more and push it over the limit.
    const QByteArray nested = R"({"result":{"text":"x","utterances":[]},"extra":)"
                              + QByteArray(JsonInput::maxDepth + 1, '[') + QByteArray(JsonInput::maxDepth + 1, ']') + "}";
    // Within the limit itself, but not inside the envelope that keeps it.
    const QByteArray atTheLimit = R"({"result":{"text":"x","utterances":[]},"extra":)"
                                  + QByteArray(JsonInput::maxDepth - 1, '[') + QByteArray(JsonInput::maxDepth - 1, ']') + "}";
    // A bare number here, not a string as in the test above: it follows JSON's grammar, yet no
    // finite double can hold it.
    const QByteArray overflowing = R"({"result":{"text":"x","utterances":[{"text":"x","start_time":0,"end_time":900,
        "additions":{"volume":1e400}}]}})";
    // The first five bodies cannot be stored as JSON inside an envelope and are kept as text. The
    // last two are valid JSON of the wrong shape, so they are stored as JSON and fail only when
    // read as a result.
    const struct {
        const char *name;
        QByteArray body;
        bool keptAsText; // else kept as the JSON it is
    } cases[] = {
        {"nested too deep", nested, true},
        {"nested too deep in the envelope", atTheLimit, true},
        {"number beyond a double", overflowing, true},
        {"not JSON", "<html><body>502 Bad Gateway</body></html>", true},
        {"cut short", R"({"result":{"text":"hello wor)", true},
        {"not an object", "[1,2]", false},
        {"not a result", R"({"result":"hello"})", false},
    };
    const ScopedLanguage english(QStringLiteral("en"));
    const QString video = makeVideo();
    // An answer that did not become a document is looked for under this pending name, apart from
    // the raw file of a successful import.
    const QString pending = m_dir.filePath(QStringLiteral("kadrel-data/talk.final/recognition.raw.pending.json"));
    // Filling the placeholder with nothing leaves the fixed opening of the message, to which the
    // real one adds its detail. That makes `startsWith` work as long as the placeholder comes
    // last, so the language is pinned to English.
    const QString unreadable = L10nRuntime::text(L10nKeys::Recognition::malformedBody, {QString()});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the answer kept by the case before, which could otherwise be mistaken for
        // this one.
        QFile::remove(pending);
        m_storagePeer.enqueue({200, {}, {}});
        m_doubaoPeer.enqueue(doubao("20000000"));
        m_doubaoPeer.enqueue(doubao("20000000", c.body));

        const Drained run = drain(m_service->recognize(direct(video)));

        // The stream itself ends normally. The problem is reported as a last event with a result
        // issue and as an error at step 6, so the caller can tell it from a failed request.
        EXPECT_FALSE(run.error);
        ASSERT_FALSE(run.steps().empty());
        EXPECT_EQ(run.steps().back(), (std::pair<int, SubtitleLogStatus>{6, SubtitleLogStatus::error}))
            << run.messages().back().toStdString();
        ASSERT_TRUE(run.events.back().resultIssue());
        EXPECT_TRUE(run.events.back().resultIssue()->message.startsWith(unreadable))
            << run.events.back().resultIssue()->message.toStdString();
        EXPECT_EQ(run.events.back().resultIssue()->rawFileName, QStringLiteral("recognition.raw.json"));
        // The provider has finished the task, so there is nothing to resume even though its answer
        // could not be read.
        EXPECT_FALSE(m_tasks.record(video));

        // The answer is on disk, its text unchanged.
        QFile kept(pending);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        const auto envelope = RecognitionRawEnvelope::decode(kept.readAll());
        ASSERT_TRUE(envelope.raw.body);
        if (c.keptAsText) {
            // The format field tells a reader of the envelope that the body is one string holding
            // the answer and not the answer's own structure.
            EXPECT_EQ(envelope.raw.format, RecognitionRawEnvelope::textBodyFormat);
            ASSERT_TRUE(envelope.raw.body->asString());
            EXPECT_EQ(*envelope.raw.body->asString(), QString::fromUtf8(c.body));
        } else {
            // Stored as JSON, so the comparison is by value and not byte for byte.
            EXPECT_EQ(*envelope.raw.body, SubtitleJSONValue::fromJson(nlohmann::json::parse(c.body.toStdString())));
        }
        EXPECT_FALSE(m_service->isBusy());
    }
}

// A task whose record cannot be written cannot be resumed after a quit: the
// run still finishes what is paid for, but says so, with the disk's reason.
TEST_F(SubtitleServiceTest, ADoubaoTaskThatCannotBeRecordedIsToldWithTheReason)
{
    const ScopedLanguage english(QStringLiteral("en"));
    const QString video = makeVideo();
    // Something that is no file stands where the record goes: every write of it fails.
    const QString recordPath = RecognitionTaskRepository::filePath(video);
    // A directory is created at the very path of the record file, so opening that path for writing
    // fails on any run.
    ASSERT_TRUE(QDir().mkpath(recordPath));
    QString reason;
    // The same write is tried here to learn the system's wording for the failure, which the test
    // could not spell out in advance.
    try {
        JsonFileWriter::writeBytes(recordPath, "{}");
    } catch (const JsonWriteError &error) {
        reason = error.message();
    }
    // An empty reason would be contained in any message, and the search below would then prove
    // nothing.
    ASSERT_FALSE(reason.isEmpty());
    m_storagePeer.enqueue({200, {}, {}});
    m_doubaoPeer.enqueue(doubao("20000000"));
    m_doubaoPeer.enqueue(doubao("20000000", resultBody));

    const Drained run = drain(m_service->recognize(direct(video)));

    ASSERT_FALSE(run.error);
    ASSERT_TRUE(run.events.back().completed()) << "the paid run goes on";
    // The failure is a log line with the error status in the middle of a run that still completes,
    // so all events are searched and not just the last.
    const auto told = std::find_if(run.events.begin(), run.events.end(), [&](const SubtitleEvent &event) {
        return event.log() && event.log()->status == SubtitleLogStatus::error && event.log()->message.contains(reason);
    });
    ASSERT_NE(told, run.events.end()) << reason.toStdString();
    // Step 4 is the submit: the task id exists from there on, and with it the need for a record.
    EXPECT_EQ(told->log()->step, 4);
}

TEST_F(SubtitleServiceTest, OneRunAtATimeAndCancelNowFreesTheServiceAtOnce)
{
    const QString video = makeVideo(QStringLiteral("a.mp4"));
    writeRecord(video);
    // With the clock parked, the run stops in the wait after its first poll and stays active for
    // as long as the test needs it.
    m_clock->parked = true;
    m_doubaoPeer.enqueue(doubao("20000001"));
    SubtitleEventStream first = m_service->recognize(resume(video));
    EXPECT_TRUE(m_service->isBusy());
    // A second request is refused by an exception from the call itself and not through a stream;
    // the first run goes on.
    EXPECT_THROW(m_service->recognize(resume(video)), KadrelError);
    // The first poll has been answered and its wait has begun, so the cancel below meets a run
    // with a known task.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return m_clock->parkedCount == 1; }, 20000));
    ASSERT_TRUE(m_service->activeRun());
    EXPECT_EQ(m_service->activeRun()->taskId, QStringLiteral("rid-1"));

    // The service is free as soon as this returns, although the old run's coroutine has not ended
    // yet: its stream is drained only further down.
    const auto pending = m_service->cancelActiveRecognitionNow();
    EXPECT_FALSE(m_service->isBusy());
    EXPECT_FALSE(m_service->activeRun());
    ASSERT_TRUE(pending);
    EXPECT_EQ(*pending, (PendingRecognitionCancelRun{RecognitionBackend::doubao, QStringLiteral("key"), QStringLiteral("rid-1"),
                                                     video, SubtitleCancelBillingTier::free, std::nullopt}));
    // The active run is already cleared, so the returned value has to carry all that resolving the
    // cancel needs.
    const auto resolved = AsyncTest::run(m_service->resolveCancel(*pending));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->outcome, RecognitionCancelResult::Outcome::final);

    // A new request is taken at once; the old run's end neither frees nor clears it.
    const QString other = makeVideo(QStringLiteral("b.mp4"));
    m_doubaoPeer.enqueue(doubao("20000001"));
    writeRecord(other);
    SubtitleEventStream second = m_service->recognize(resume(other));
    // Drained only after the second run has started, so that the old run's cleanup happens while
    // the new one is active.
    const Drained old = drain(std::move(first));
    EXPECT_TRUE(old.endedWith<CancellationError>());
    EXPECT_EQ(old.messages().back(), L10nRuntime::text(Log::cloudFailed, {KadrelError::userCancelled().message()}));
    // The total over both runs: the second one has now reached its own wait.
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return m_clock->parkedCount == 2; }, 20000));
    EXPECT_TRUE(m_service->isBusy());
    ASSERT_TRUE(m_service->activeRun());
    // Both records carry `rid-1`; what counts is that an active run is still registered after the
    // old one has cleaned up.
    EXPECT_EQ(m_service->activeRun()->taskId, QStringLiteral("rid-1"));
    ASSERT_TRUE(waitForDelete());

    // The cancelled run removes its own record and leaves the one of the video still in progress.
    EXPECT_FALSE(m_tasks.record(video));
    EXPECT_TRUE(m_tasks.record(other));

    // Dropping the stream cancels the run; the service is free once it returns.
    { SubtitleEventStream dropped = std::move(second); }
    // The dropped run needs the event loop to unwind, so the service becomes free a little later
    // and not at once as with the explicit cancel.
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !m_service->isBusy(); }, 20000));
    EXPECT_FALSE(m_tasks.record(other));
    EXPECT_TRUE(waitForDelete(2));
    // With no run active the cancel has nothing to hand back.
    EXPECT_FALSE(m_service->cancelActiveRecognitionNow());
}

TEST_F(SubtitleServiceTest, ResumptionPollsTheRecordedTaskAndDeletesFromTheRecordedBucket)
{
    const QString video = makeVideo(QStringLiteral("b.mp4"));
    // The recorded place differs from the request's settings in provider, region and bucket, so
    // the `Host` header checked below shows which of the two was used.
    writeRecord(video, RecognitionBackend::doubao,
                RecognitionTaskRecord::UploadLocation{StorageKind::aliyunOSS, QStringLiteral("cn-shanghai"), QStringLiteral("old"), {}});
    m_doubaoPeer.enqueue(doubao("20000002", {}, "working"));
    m_doubaoPeer.enqueue(doubao("20000000", resultBody));
    // Today's settings point at another bucket of another service.
    const Drained run = drain(m_service->recognize(resume(video, storage(StorageKind::volcengineTOS, QStringLiteral("new")))));

    ASSERT_FALSE(run.error);
    using S = SubtitleLogStatus;
    // Nothing is extracted or uploaded: the log opens with step 4 as done, taken from the record,
    // and goes straight on to polling.
    EXPECT_EQ(run.steps(), (std::vector<std::pair<int, S>>{{4, S::done}, {5, S::running}, {5, S::running}, {5, S::done},
                                                           {6, S::running}, {6, S::done}}));
    EXPECT_EQ(run.messages()[0], L10nRuntime::text(Log::submitted, {QStringLiteral("rid-1")}));
    ASSERT_TRUE(run.events.back().completed());
    // The poll must name the recorded task; a new id would ask for a task the provider does not
    // know.
    EXPECT_EQ(m_doubaoPeer.requests()[0].header("X-Api-Request-Id"), "rid-1");
    EXPECT_FALSE(m_tasks.record(video));
    ASSERT_TRUE(waitForDelete());
    const auto &removal = m_storagePeer.requests().back();
    EXPECT_EQ(removal.target, "/audios/old.mp3");
    // The file has to be removed where it was uploaded, whatever bucket the settings name now.
    EXPECT_EQ(removal.header("Host"), "old.oss-cn-shanghai.aliyuncs.com");
}

// The application closes while the provider works on a submitted task: the
// run ends without touching the service it outlived, and the record stays, so
// the next start picks the task up instead of submitting (and paying) again.
TEST_F(SubtitleServiceTest, ARunOutlivedByItsServiceLeavesTheTaskForTheNextStart)
{
    const QString video = makeVideo();
    // Holds the run between two polls, with the task submitted and not yet finished.
    m_clock->parked = true;
    m_storagePeer.enqueue({200, {}, {}});
    m_doubaoPeer.enqueue(doubao("20000000"));
    m_doubaoPeer.enqueue(doubao("20000001", {}, "queued"));
    SubtitleEventStream stream = m_service->recognize(direct(video));
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return m_clock->parkedCount == 1; }, 60000));
    // The record is on disk while the task is still pending, which is what lets a later start find
    // it.
    ASSERT_TRUE(m_tasks.record(video));
    // Copied now, to be compared with the record after the shutdown and with the id sent by the
    // resumed poll.
    const QString taskId = m_tasks.record(video)->taskId;

    // Destroys the service while the run is suspended in its wait and the test still holds the
    // stream, so the run has to end without its owner.
    m_service.reset();
    const Drained cut = drain(std::move(stream));
    EXPECT_TRUE(cut.endedWith<CancellationError>());
    ASSERT_FALSE(cut.steps().empty());
    EXPECT_EQ(cut.steps().back(), std::make_pair(5, SubtitleLogStatus::error));
    // This is where closing differs from a cancel by the user: the run ends as cancelled, but the
    // record stays.
    ASSERT_TRUE(m_tasks.record(video)) << "the task is still running at the provider";
    EXPECT_EQ(m_tasks.record(video)->taskId, taskId);

    // The new service shares this clock, so without the change its waits would be parked as well.
    m_clock->parked = false;
    m_service = makeService();
    m_doubaoPeer.enqueue(doubao("20000000", resultBody));
    const Drained resumed = drain(m_service->recognize(resume(video)));
    ASSERT_FALSE(resumed.error) << (resumed.messages().empty() ? "" : resumed.messages().back().toStdString());
    ASSERT_TRUE(resumed.events.back().completed());
    EXPECT_EQ(resumed.events.back().completed()->cues.size(), 1u);
    EXPECT_FALSE(m_tasks.record(video));
    // The peer remembers the requests of both services, so one submit in total means that the
    // resumption did not start a second task.
    int submits = 0;
    for (const auto &request : m_doubaoPeer.requests())
        submits += request.target.endsWith("/submit") ? 1 : 0;
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(m_doubaoPeer.requests().back().header("X-Api-Request-Id"), taskId.toUtf8());
}

TEST_F(SubtitleServiceTest, ResumptionWithoutAUsableRecordFailsAndTouchesNothing)
{
    // The video is never created, and the run has to fail over the record before it needs the
    // file.
    const QString video = m_dir.filePath(QStringLiteral("c.mp4"));
    // The first pass finds no record at all, the second finds one that belongs to the other
    // backend.
    for (const bool cloudRecord : {false, true}) {
        if (cloudRecord)
            writeRecord(video, RecognitionBackend::cloud);
        const Drained run = drain(m_service->recognize(resume(video)));
        ASSERT_EQ(run.steps().size(), 1u);
        EXPECT_EQ(run.steps()[0], std::make_pair(5, SubtitleLogStatus::error));
        ASSERT_TRUE(run.endedWith<KadrelError>());
        // A record of the other backend is refused but not deleted, since its own resumption may
        // still need it.
        EXPECT_EQ(m_tasks.record(video).has_value(), cloudRecord);
    }
    // Neither a delete nor a poll may go out when there is no task that this request can use.
    EXPECT_TRUE(m_storagePeer.requests().isEmpty());
    EXPECT_TRUE(m_doubaoPeer.requests().isEmpty());
}

TEST_F(SubtitleServiceTest, CloudRequestsEndAsNotAvailableWithoutAClient)
{
    // The fixture gives the service no cloud client. Both the new and the resumed request must say
    // so in a single log line, before the video path matters.
    const SubtitleRecognitionRequest requests[] = {
        {SubtitleRecognitionRequest::Cloud{QStringLiteral("/v/a.mp4"), QStringLiteral("k"), RecognitionAudioQuality::kbps32}},
        {SubtitleRecognitionRequest::CloudResume{QStringLiteral("/v/a.mp4"), QStringLiteral("k")}},
    };
    for (const auto &request : requests) {
        const Drained run = drain(m_service->recognize(request));
        ASSERT_EQ(run.messages().size(), 1u);
        EXPECT_EQ(run.messages()[0], L10nRuntime::text(L10nKeys::CloudError::notConfigured));
        EXPECT_TRUE(run.error);
        EXPECT_FALSE(m_service->isBusy());
    }
}

TEST(SubtitleServicePureTest, RawEnvelopeOfAFinalAnswer)
{
    // A fixed UTC time, so that the timestamp in the envelope can be compared as text.
    const QDateTime now(QDate(2026, 12, 16), QTime(10, 0, 0), Qt::UTC);
    ASRQueryResult silent{QStringLiteral("20000003"), QStringLiteral("silence"), std::nullopt, std::nullopt};
    const auto envelope = RecognitionRawEnvelope::decode(SubtitleService::makeDirectRawData(silent, QStringLiteral("r"), now));
    EXPECT_EQ(envelope.schema, QStringLiteral("kadrel.recognition.raw/1"));
    EXPECT_EQ(envelope.provider.id, QStringLiteral("volcengine"));
    EXPECT_EQ(envelope.provider.model, QStringLiteral("volc.seedasr.auc"));
    EXPECT_EQ(envelope.provider.responseSchema, QStringLiteral("volcengine.seedasr.auc/v1"));
    EXPECT_EQ(envelope.capturedAt, QStringLiteral("2026-12-16T10:00:00Z"));
    EXPECT_EQ(envelope.requestId, QStringLiteral("r"));
    // Silence is a final answer without a body. The envelope then carries the provider's status
    // code alone, which is enough to tell what happened.
    EXPECT_FALSE(envelope.raw.body);
    EXPECT_EQ(envelope.upstream.statusCode, QStringLiteral("20000003"));
    EXPECT_EQ(envelope.upstream.httpStatus, 200);

    // The success code promises a result, so a missing body is an error here, unlike in the silent
    // answer above.
    ASRQueryResult bodiless{QStringLiteral("20000000"), {}, std::nullopt, std::nullopt};
    EXPECT_THROW(SubtitleService::makeDirectRawData(bodiless, QStringLiteral("r"), now), RecognitionParseError);
    // Parsed fields are present, but the raw bytes are not JSON; the envelope has to be made from
    // those bytes.
    ASRQueryResult notJson{QStringLiteral("20000000"), {}, DoubaoASRResultResponse{}, QByteArray("nope")};
    // A paid answer that is not JSON is kept as it came, as text.
    QByteArray kept;
    EXPECT_NO_THROW(kept = SubtitleService::makeDirectRawData(notJson, QStringLiteral("r"), now));
    EXPECT_TRUE(kept.contains("nope"));
}

TEST(SubtitleServicePureTest, AudioChecksAndPlaces)
{
    namespace R = L10nKeys::Recognition;
    using I = AudioValidation::Issue;
    // A missing, an empty and an oversized file share one message about the size. A valid file has
    // no message at all, which is why the expected value is optional.
    const std::pair<I, std::optional<QString>> messages[] = {
        {I::valid, std::nullopt},
        {I::missingFile, L10nRuntime::text(R::audioInvalidSize)},
        {I::emptyFile, L10nRuntime::text(R::audioInvalidSize)},
        {I::tooLarge, L10nRuntime::text(R::audioInvalidSize)},
        {I::invalidFormat, L10nRuntime::text(R::audioInvalidFormat)},
        {I::tooLong, L10nRuntime::text(R::audioInvalidDuration)},
    };
    for (const auto &[issue, message] : messages)
        EXPECT_EQ(SubtitleService::audioValidationMessage(issue), message);
    // Only the last suffix is removed, so `talk.final.mov` gives the folder and file stem
    // `talk.final`.
    EXPECT_EQ(SubtitleService::recognitionAudioPath(QStringLiteral("/v/talk.final.mov")),
              QStringLiteral("/v/kadrel-data/talk.final/talk.final-subtitle.mp3"));
    // A file that does not exist counts as empty instead of raising an error.
    EXPECT_EQ(SubtitleService::fileSize(QStringLiteral("/nonexistent/x")), 0);
    // The key depends on the path and not on the file's contents, as nothing exists at `/v/a.mp4`
    // here. Its name is 16 hexadecimal digits, so no part of the path can be read in the bucket.
    const QString key = SubtitleService::audioObjectKey(QStringLiteral("/v/a.mp4"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^audios/[0-9a-f]{16}\\.mp3$")).match(key).hasMatch()) << key.toStdString();
    // The same path must give the same key each time, so the object can be addressed again from
    // the path alone.
    EXPECT_EQ(key, SubtitleService::audioObjectKey(QStringLiteral("/v/a.mp4")));
}

} // namespace
