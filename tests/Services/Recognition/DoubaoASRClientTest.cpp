/*
 * Tests the speech recognition client against a local HTTP peer that plays back queued replies and
 * records what arrives. A test queues its replies first, runs the client's coroutines to their
 * end, then reads the recorded requests, so replies must be queued in the order of the calls.
 * Submit returns the request id that a caller later hands to query. HTTP failures surface as
 * KadrelError, whereas query returns an unfinished recognition status as data. The final test uses
 * a peer that hangs up instead of answering, and the poll interval test needs no peer at all.
 */
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/Recognition/DoubaoASRClient.h"
#include "support/AsyncTest.h"
#include "support/EditorWindowFixture.h"
#include "support/FakeHttpPeer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

class DoubaoASRClientTest : public ::testing::Test
{
protected:
    // Runs the task to its end and returns the KadrelError it threw, or nothing if it succeeded.
    // Other exceptions pass through and fail the test. The task's value is dropped, which lets
    // submit and query share this helper.
    template <typename T>
    static std::optional<KadrelError> failure(QCoro::Task<T> task)
    {
        try {
            AsyncTest::run(std::move(task));
        } catch (const KadrelError &error) {
            return error;
        }
        return std::nullopt;
    }
    // Lists the client's own headers in the order they arrived, ignoring those the HTTP layer
    // adds, such as Host. Names are matched without regard to case but returned in the spelling
    // used here, so one list comparison shows a missing, repeated or misplaced header.
    static QList<QByteArray> headerNames(const FakeHttpPeer::Recorded &request)
    {
        const QList<QByteArray> ours{"Content-Type", "x-api-key", "X-Api-Resource-Id", "X-Api-Request-Id", "X-Api-Sequence"};
        QList<QByteArray> names;
        for (const auto &header : request.headers)
            for (const QByteArray &name : ours)
                if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                    names.append(name);
        return names;
    }

    // Must stay declared before the client, whose initializer reads the port. It is also destroyed
    // after the client for the same reason of order.
    FakeHttpPeer m_peer;
    DoubaoASRClient m_client{std::make_shared<StorageHttpSession>(m_peer.port())};
};

TEST_F(DoubaoASRClientTest, SubmitSendsTheFixedPayloadAndReturnsItsRequestId)
{
    m_peer.enqueue({200, {}, {{"X-Api-Status-Code", "20000000"}}});
    // The body differs from the first reply to show that a successful submit does not depend on
    // it.
    m_peer.enqueue({200, "ignored", {{"X-Api-Status-Code", "20000000"}}});
    const QString link = QStringLiteral("https://b.example.com/audios/k.mp3?X-Tos-Signature=ab");
    const QString first = AsyncTest::run(m_client.submit(link, QStringLiteral("key-1")));
    const QString second = AsyncTest::run(m_client.submit(link, QStringLiteral("key-1")));

    const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    EXPECT_TRUE(hex32.match(first).hasMatch()) << first.toStdString();
    // Equal link and key still give a new id, so two submits of the same audio remain separate
    // tasks.
    EXPECT_NE(first, second);
    ASSERT_EQ(m_peer.requests().size(), 2);
    const auto &request = m_peer.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/v3/auc/bigmodel/submit");
    // The connection goes to the local peer, yet the request names the real service as its host.
    EXPECT_EQ(request.header("Host"), "openspeech.bytedance.com");
    EXPECT_EQ(headerNames(request),
              (QList<QByteArray>{"Content-Type", "x-api-key", "X-Api-Resource-Id", "X-Api-Request-Id", "X-Api-Sequence"}));
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("x-api-key"), "key-1");
    EXPECT_EQ(request.header("X-Api-Resource-Id"), "volc.seedasr.auc");
    // The returned id has to be the one that was sent, since a query refers to the task by this
    // header alone.
    EXPECT_EQ(request.header("X-Api-Request-Id"), first.toUtf8());
    EXPECT_EQ(request.header("X-Api-Sequence"), "-1");
    // Compared as exact bytes, so the order of the fields counts as well as their values, and the
    // slashes and query string of the link must arrive unescaped.
    EXPECT_EQ(request.body,
              "{\"user\":{\"uid\":\"\"},\"audio\":{\"url\":\"https://b.example.com/audios/k.mp3?X-Tos-Signature=ab\","
              "\"format\":\"mp3\"},\"request\":{\"model_name\":\"bigmodel\",\"enable_itn\":true,\"enable_punc\":true,"
              "\"enable_ddc\":false,\"enable_speaker_info\":true,\"enable_channel_split\":false,\"show_utterances\":true,"
              "\"show_volume\":true,\"enable_emotion_detection\":true,\"enable_gender_detection\":true,"
              "\"vad_segment\":false,\"enable_auto_lang\":true,\"sensitive_words_filter\":\"\"}}");
}

TEST_F(DoubaoASRClientTest, SubmitFailuresCarryTheirReasons)
{
    namespace R = L10nKeys::Reason;
    // Real texts, so that what they quote is compared too.
    const ScopedLanguage english(QStringLiteral("en"));
    // The expected texts are resolved while this table is built, so the language has to be set
    // before it. A 201 fails even with a success code in its header, because the HTTP status is
    // judged first. Bytes that are not text are replaced by a fixed phrase, and a status code that
    // is absent or not a number, such as 4x, is reported as -1.
    const struct {
        FakeHttpPeer::Reply reply;
        QString reason;
    } cases[] = {
        {{201, {}, {{"X-Api-Status-Code", "20000000"}}}, L10nRuntime::text(R::httpStatus, {201, QString()})},
        {{500, "\xff\xfe", {}}, L10nRuntime::text(R::httpStatus, {500, L10nRuntime::text(R::binaryResponse)})},
        {{200, {}, {}}, L10nRuntime::text(R::statusCode, {-1, QString()})},
        {{200, {}, {{"X-Api-Status-Code", "45000001"}, {"X-Api-Message", "bad url"}}},
         L10nRuntime::text(R::statusCode, {45000001, QStringLiteral("bad url")})},
        {{200, {}, {{"X-Api-Status-Code", "4x"}}}, L10nRuntime::text(R::statusCode, {-1, QString()})},
        // The service's redirect is not followed with the key attached.
        {{302, {}, {{"Location", "http://127.0.0.1:1/steal"}}}, L10nRuntime::text(R::httpStatus, {302, QString()})},
        // The service's own texts are quoted short, however long they come.
        {{500, QByteArray(8 * 1024, 'z'), {}},
         L10nRuntime::text(R::httpStatus, {500, QString(200, QLatin1Char('z')) + QStringLiteral("…")})},
        {{200, {}, {{"X-Api-Status-Code", "45000001"}, {"X-Api-Message", QByteArray(1000, 'm')}}},
         L10nRuntime::text(R::statusCode, {45000001, QString(200, QLatin1Char('m')) + QStringLiteral("…")})},
    };
    for (const auto &c : cases) {
        // The peer keeps its requests across the cases, so each case compares with the count
        // before it. Exactly one more arrival means the redirect was not followed to the peer and
        // nothing was resent.
        const qsizetype before = m_peer.requests().size();
        m_peer.enqueue(c.reply);
        const auto error = failure(m_client.submit(QStringLiteral("https://x.example.com/a.mp3"), QStringLiteral("k")));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->errorCase(), KadrelError::Case::asrSubmitFailed);
        EXPECT_EQ(error->detail(), c.reason);
        EXPECT_EQ(m_peer.requests().size(), before + 1);
    }

    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The server closes at the end of this block,
        // which leaves a port number where nobody listens.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    DoubaoASRClient unreachable(std::make_shared<StorageHttpSession>(closedPort));
    const auto error = failure(unreachable.submit(QStringLiteral("https://x.example.com/a.mp3"), QStringLiteral("k")));
    ASSERT_TRUE(error.has_value());
    // A failure to connect, with no HTTP status to report, must come out as the same error case as
    // a refused submit.
    EXPECT_EQ(error->errorCase(), KadrelError::Case::asrSubmitFailed);
}

TEST_F(DoubaoASRClientTest, QueryReturnsTheStatusAndOnlyAFinishedResult)
{
    const QByteArray result = R"({"result":{"text":"hi","utterances":[{"text":"hi"}]}})";
    // This reply carries a complete result on purpose: with the status still at processing, query
    // must leave both response and rawData empty.
    m_peer.enqueue({200, result, {{"X-Api-Status-Code", "20000001"}, {"X-Api-Message", "processing"}}});
    m_peer.enqueue({200, {}, {{"X-Api-Status-Code", "20000003"}, {"X-Api-Message", "silence"}}});
    m_peer.enqueue({200, result, {{"X-Api-Status-Code", "20000000"}, {"X-Api-Message", "OK"}}});

    const ASRQueryResult running = AsyncTest::run(m_client.query(QStringLiteral("rid"), QStringLiteral("k")));
    EXPECT_EQ(running.statusCode, QStringLiteral("20000001"));
    EXPECT_EQ(running.message, QStringLiteral("processing"));
    EXPECT_FALSE(running.response || running.rawData);

    const ASRQueryResult silent = AsyncTest::run(m_client.query(QStringLiteral("rid"), QStringLiteral("k")));
    EXPECT_EQ(silent.statusCode, QStringLiteral("20000003"));
    EXPECT_FALSE(silent.response || silent.rawData);

    const ASRQueryResult done = AsyncTest::run(m_client.query(QStringLiteral("rid"), QStringLiteral("k")));
    ASSERT_TRUE(done.response && done.rawData);
    // The raw data must be the body byte for byte, not the parsed record written out again.
    EXPECT_EQ(*done.rawData, result);
    EXPECT_EQ(done.response->result.text, QStringLiteral("hi"));
    ASSERT_EQ(done.response->result.utterances.size(), 1u);

    const auto &request = m_peer.requests()[0];
    EXPECT_EQ(request.target, "/api/v3/auc/bigmodel/query");
    // The body is empty JSON because the task is named by the request id header. Unlike submit, a
    // query sends no X-Api-Sequence.
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(headerNames(request),
              (QList<QByteArray>{"Content-Type", "x-api-key", "X-Api-Resource-Id", "X-Api-Request-Id"}));
    EXPECT_EQ(request.header("X-Api-Request-Id"), "rid");

    // A finished answer that is no result record is still the paid result:
    // it goes on as it came, for the run to keep.
    for (const QByteArray &body : {QByteArray("not json"), QByteArray("[1]"), QByteArray(R"({"result":"hi"})")}) {
        // The three bodies fail at different depths: no JSON at all, JSON that is not an object,
        // and an object whose result has the wrong type. None of them may throw, and the bytes
        // must survive unchanged.
        m_peer.enqueue({200, body, {{"X-Api-Status-Code", "20000000"}}});
        const ASRQueryResult unreadable = AsyncTest::run(m_client.query(QStringLiteral("rid"), QStringLiteral("k")));
        EXPECT_FALSE(unreadable.response) << body.constData();
        EXPECT_EQ(unreadable.rawData, body);
    }
    m_peer.enqueue({503, "busy", {}});
    // An HTTP failure throws even for a query, and a short readable body is quoted whole in the
    // reason.
    auto http = failure(m_client.query(QStringLiteral("rid"), QStringLiteral("k")));
    ASSERT_TRUE(http.has_value());
    EXPECT_EQ(http->detail(), L10nRuntime::text(L10nKeys::Reason::httpStatus, {503, QStringLiteral("busy")}));
}

TEST(DoubaoPollIntervalTest, GrowsWithTheAudioLengthAndTheRetryIndex)
{
    // Lengths are grouped in bands that include their upper edge: at index 2, 300 s of audio waits
    // 9 s and 300.5 s already waits 18 s. The rows above 1200 s fit 30 s plus 15 s per retry, so
    // index 359 gives 30 + 359 * 15 = 5415 with no ceiling applied. NaN falls into the same
    // longest band, 30 + 15 = 45.
    const struct {
        double duration;
        int index;
        qint64 seconds;
    } cases[] = {{300, 0, 5},     {300, 2, 9},     {300.5, 2, 18},        {600, 1, 14},   {900, 2, 31},
                 {1200, 1, 32},   {1200.5, 0, 30}, {3600, 359, 5415},     {std::nan(""), 1, 45}};
    for (const auto &c : cases)
        EXPECT_EQ(DoubaoASRClient::calculatePollInterval(c.duration, c.index), c.seconds) << c.duration << " " << c.index;
}

// A connection the service closes before answering fails the call; the submit
// (which starts a billed task) and the query reached it exactly once per call,
// never resent behind the caller's back. The polling loop's next query is one
// more arrival.
TEST(DoubaoASRClientSendOnceTest, AConnectionClosedBeforeAnyAnswerIsNeverResent)
{
    const struct {
        const char *name;
        QByteArray target;
        // Wraps both calls as tasks without a value, so that one loop can drive them although
        // submit and query return different types.
        std::function<QCoro::Task<void>(DoubaoASRClient &)> call;
        KadrelError::Case failure;
    } cases[] = {
        {"submit", "/api/v3/auc/bigmodel/submit",
         [](DoubaoASRClient &c) -> QCoro::Task<void> {
             auto calling = c.submit(QStringLiteral("https://cdn.example/a.mp3"), QStringLiteral("k"));
             co_await calling;
         },
         KadrelError::Case::asrSubmitFailed},
        {"query", "/api/v3/auc/bigmodel/query",
         [](DoubaoASRClient &c) -> QCoro::Task<void> {
             auto calling = c.query(QStringLiteral("rid"), QStringLiteral("k"));
             co_await calling;
         },
         KadrelError::Case::asrPollFailed},
    };
    for (const FakeHttpPeer::Mode mode : {FakeHttpPeer::Plain, FakeHttpPeer::Tls}) {
        // A new peer for each mode starts with no recorded requests, so the arrival counts below
        // begin at zero. The client's TLS setting is taken from the peer so that both ends agree.
        FakeHttpPeer peer(mode);
        peer.hangUpOnEveryRequest();
        StorageHttpSession::Options options;
        options.loopbackPort = peer.port();
        options.loopbackTls = peer.isTls();
        DoubaoASRClient client(std::make_shared<StorageHttpSession>(options));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (peer.isTls() ? " over TLS" : " over plain HTTP"));
            // The second round shows that a failed call does not stop the next one on the same
            // client, and that it too arrives once.
            for (int attempt = 1; attempt <= 2; ++attempt) {
                std::optional<KadrelError> error;
                try {
                    AsyncTest::run(c.call(client));
                } catch (const KadrelError &e) {
                    error = e;
                }
                ASSERT_TRUE(error.has_value());
                EXPECT_EQ(error->errorCase(), c.failure);
                // Counted by target because submit and query share this peer. After the first
                // attempt the count must be 1 and after the second 2; a hidden resend would
                // already give 2 in the first round.
                const auto arrivals = std::count_if(peer.requests().cbegin(), peer.requests().cend(),
                                                    [&](const auto &r) { return r.target == c.target; });
                EXPECT_EQ(arrivals, attempt);
            }
        }
    }
}

} // namespace
