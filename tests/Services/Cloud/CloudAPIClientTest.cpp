/*
 * Runs the cloud client against a fake HTTP peer and checks both sides of each call: what the peer
 * recorded and what the caller got back. A test first queues the reply, then lets AsyncTest::run
 * drive the client's coroutine to its end, then looks at the returned value, the thrown error or
 * the recorded request. The reply has to be queued before the call, since the run gives control
 * back only when the call is over. Where the client must refuse an input itself, no reply is
 * queued and the peer's request list is checked to be empty. Tests that need other limits, TLS or
 * dropped connections build their own peer and client beside the shared fixture.
 */
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nRuntime.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "support/AsyncTest.h"
#include "support/FakeHttpPeer.h"
#include "support/TestMedia.h"
#include "support/UploadCancelCheck.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace {

namespace K = L10nKeys::CloudError;
using Kind = CloudAPIError::Kind;

// Parsing lets the tests compare JSON values, so key order and white space in the sent text do not
// matter. A body that is not JSON throws here and fails the test that asked for it.
nlohmann::json bodyOf(const FakeHttpPeer::Recorded &request)
{
    return nlohmann::json::parse(request.body.toStdString());
}

// Turns a call that must fail into the error it failed with, so that a test can compare it in one
// expression. The task is created by the caller, before the try block. An exception thrown inside
// the coroutine is kept in the task and comes out of AsyncTest::run, where it is caught.
template <typename T>
CloudAPIError cloudErrorOf(QCoro::Task<T> task)
{
    try {
        AsyncTest::run(std::move(task));
    } catch (const CloudAPIError &error) {
        return error;
    } catch (const std::exception &other) {
        // ADD_FAILURE marks the test as failed but lets it go on, and it is allowed in a function
        // that returns a value, which the ASSERT macros are not. The default error returned next
        // only gives the caller something to compare.
        ADD_FAILURE() << "another failure: " << other.what();
        return {};
    }
    // Reached only when the run threw nothing, so a call that wrongly succeeds is reported as such
    // and not just as a mismatch of errors.
    ADD_FAILURE() << "the call succeeded";
    return {};
}

// Builds the expected text from the message key, so the comparison does not depend on the wording
// of the message.
QString httpStatusText(int status)
{
    return L10nRuntime::text(K::httpStatus, {status});
}

// GoogleTest builds a new fixture for every test, so each one starts with an empty request list
// and its own temporary directory. A final check that the list is empty therefore covers all calls
// of that test.
class CloudAPIClientTest : public ::testing::Test
{
protected:
    CloudAPIClient::Limits loopbackLimits() const
    {
        CloudAPIClient::Limits limits;
        limits.allowPlainLoopback = true;
        return limits;
    }
    // The base path is put right behind the port, so it has to be empty or begin with a slash.
    // Limits passed in replace the loopback ones as a whole: a test that changes one value should
    // start from loopbackLimits(), or it loses the plain http allowance.
    std::unique_ptr<CloudAPIClient> client(const QString &basePath = QStringLiteral("/api"),
                                           std::optional<CloudAPIClient::Limits> limits = {})
    {
        return std::make_unique<CloudAPIClient>(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_peer.port()).arg(basePath)),
            limits.value_or(loopbackLimits()));
    }
    // Queues one answer for a later request; it sends nothing by itself, so it belongs before the
    // call it is meant for.
    void reply(int status, const QByteArray &body, QList<std::pair<QByteArray, QByteArray>> headers = {})
    {
        m_peer.enqueue({status, body, std::move(headers)});
    }
    // Gives an address on the peer without the client's base path. It plays the part of the upload
    // and download addresses that the service hands out as complete URLs.
    QString peerURL(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_peer.port()).arg(path); }

    FakeHttpPeer m_peer;
    QTemporaryDir m_dir;
};

} // namespace

// Every API operation: method, target (under the base path), headers and body.
TEST_F(CloudAPIClientTest, OperationsSendTheirRequests)
{
    struct Case {
        const char *name;
        // Pasted into the envelope as it stands, so it must be valid JSON on its own.
        QByteArray data; // the reply's "data"
        std::function<void(CloudAPIClient &)> call;
        QByteArray method;
        QByteArray target;
        QByteArray authorization; // empty: none sent
        // Runs last, for what differs from case to case: the body and the special headers.
        std::function<void(const FakeHttpPeer::Recorded &)> check;
    };
    // Used for the GET calls and also for cancel, a POST that must go out with neither a body nor
    // a content type.
    const auto noBody = [](const FakeHttpPeer::Recorded &r) {
        EXPECT_EQ(r.bodySize, 0);
        EXPECT_FALSE(r.hasHeader("Content-Type"));
    };
    const QList<Case> cases = {
        {"pricing", "{}", [](CloudAPIClient &c) { AsyncTest::run(c.pricing()); }, "GET", "/api/v1/pricing", "", noBody},
        {"account", "{}", [](CloudAPIClient &c) { AsyncTest::run(c.account(QStringLiteral("k1"))); }, "GET",
         "/api/v1/account", "Bearer k1", noBody},
        {"account without key", "{}", [](CloudAPIClient &c) { AsyncTest::run(c.account(QString())); }, "GET",
         "/api/v1/account", "", noBody},
        {"feedback post", R"({"feedbackNo":"F1","feedbackToken":"T","createAt":5})",
         [](CloudAPIClient &c) {
             // The contact and the feedback token are both passed as empty strings, yet they are
             // treated differently: the contact is left out of the body, while the token header is
             // present.
             const auto s = AsyncTest::run(c.submitFeedback(QStringLiteral("k"), 1, 2, QStringLiteral("hi"),
                                                            QString(), QStringLiteral("1.0"), QStringLiteral("Debian 12"),
                                                            QStringLiteral("settings.feedback"), QString()));
             EXPECT_EQ(s.feedbackToken, QStringLiteral("T"));
         },
         "POST", "/api/v1/feedback", "Bearer k",
         [](const FakeHttpPeer::Recorded &r) {
             EXPECT_EQ(r.header("Content-Type"), "application/json");
             EXPECT_TRUE(r.hasHeader("X-Feedback-Token")); // an empty token is still sent
             // The whole body is compared, so an additional key would fail the case as well. That
             // is how the missing "contact" is checked.
             EXPECT_EQ(bodyOf(r), nlohmann::json::parse(R"({"channel":1,"category":2,"content":"hi",
                 "appVersion":"1.0","osVersion":"Debian 12","sourcePage":"settings.feedback"})"));
         }},
        {"feedback page", R"({"items":[],"total":0,"page":1,"perPage":100})",
         [](CloudAPIClient &c) { AsyncTest::run(c.feedbackPage(QStringLiteral("tok"), 0, 500)); }, "GET",
         "/api/v1/feedback?page=1&perPage=100", "",
         [](const FakeHttpPeer::Recorded &r) { EXPECT_EQ(r.header("X-Feedback-Token"), "tok"); }},
        {"upload ticket", R"({"taskId":"t1","uploadUrl":"https://u"})",
         [](CloudAPIClient &c) {
             // The duration is not given here, and the full comparison of the body below proves
             // that no durationHintMs key is sent, not even as null.
             AsyncTest::run(c.createUpload(QStringLiteral("k"), QStringLiteral("a.mp3"), 1234,
                                           QStringLiteral("audio/mpeg"), std::nullopt, QStringLiteral("ab12"),
                                           QStringLiteral("idem-1")));
         },
         "POST", "/api/v1/uploads", "Bearer k",
         [](const FakeHttpPeer::Recorded &r) {
             EXPECT_EQ(r.header("Idempotency-Key"), "idem-1");
             EXPECT_EQ(bodyOf(r), nlohmann::json::parse(
                                      R"({"filename":"a.mp3","size":1234,"contentType":"audio/mpeg","sha256":"ab12"})"));
         }},
        {"upload ticket with duration", R"({})",
         [](CloudAPIClient &c) {
             // The reply's data is an empty object and the call must still return, so createUpload
             // does not reject a ticket whose fields are missing.
             AsyncTest::run(c.createUpload(QStringLiteral("k"), QStringLiteral("a.mp3"), 1, QStringLiteral("audio/mpeg"),
                                           90'000, QStringLiteral("ab"), QStringLiteral("i")));
         },
         "POST", "/api/v1/uploads", "Bearer k",
         [](const FakeHttpPeer::Recorded &r) { EXPECT_EQ(bodyOf(r)["durationHintMs"], 90'000); }},
        {"submit", R"({"taskId":"t/1","status":13})",
         [](CloudAPIClient &c) { AsyncTest::run(c.submit(QStringLiteral("k"), QStringLiteral("t/1"))); }, "POST",
         "/api/v1/tasks/t%2F1/submit", "Bearer k",
         [](const FakeHttpPeer::Recorded &r) {
             // The call takes only the key and the task id, so the language and both switches come
             // from the client itself. The id "t/1" must arrive as "t%2F1": with a bare slash it
             // would become two path segments and name another address.
             EXPECT_EQ(bodyOf(r),
                       nlohmann::json::parse(R"({"language":"zh-CN","enableEmotion":true,"enableSpeaker":true})"));
         }},
        {"task", R"({"taskId":"t1"})",
         [](CloudAPIClient &c) { AsyncTest::run(c.task(QStringLiteral("k"), QStringLiteral("t1"))); }, "GET",
         "/api/v1/tasks/t1", "Bearer k", noBody},
        {"cancel", R"({"taskId":"t1"})",
         [](CloudAPIClient &c) { AsyncTest::run(c.cancel(QStringLiteral("k"), QStringLiteral("t1"))); }, "POST",
         "/api/v1/tasks/t1/cancel", "Bearer k", noBody},
        {"recent tasks", "[]",
         [](CloudAPIClient &c) { AsyncTest::run(c.recentTasks(QStringLiteral("k"), 20)); }, "GET",
         "/api/v1/tasks?limit=20", "Bearer k", noBody},
    };
    auto api = client();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // For data "{}" this gives {"code":0,"data":{}}, the smallest envelope that counts as a
        // success with data.
        reply(200, R"({"code":0,"data":)" + c.data + "}");
        const qsizetype before = m_peer.requests().size();
        c.call(*api);
        // Exactly one more request may have arrived, so a silent repeat fails here. The check is
        // an ASSERT because the lines below need a last request to look at.
        ASSERT_EQ(m_peer.requests().size(), before + 1);
        const auto &request = m_peer.requests().last();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.header("Accept"), "application/json");
        // An absent header reads as an empty value, so comparing the value alone could not tell
        // "not sent" from "sent empty". Presence is therefore checked first.
        EXPECT_EQ(request.hasHeader("Authorization"), !c.authorization.isEmpty());
        EXPECT_EQ(request.header("Authorization"), c.authorization);
        EXPECT_FALSE(request.hasHeader("Cookie"));
        c.check(request);
    }
}

TEST_F(CloudAPIClientTest, RequestsWithoutBasePathAndKeysAsGiven)
{
    reply(200, R"({"code":0,"data":{}})");
    AsyncTest::run(client(QString())->pricing());
    EXPECT_EQ(m_peer.requests().last().target, "/v1/pricing");

    // The base path ends in a slash here, and the path below must still be "/api/v1/account", with
    // no double slash.
    auto api = client(QStringLiteral("/api/"));
    // The key is sent exactly as given (callers trim it); pricing never carries one.
    const auto request = api->makeRequest({QStringLiteral("account")}, "GET", QStringLiteral(" k "), true);
    // The two spaces are one from the "Bearer " prefix and one from the key " k "; the key's
    // trailing space is kept too.
    EXPECT_EQ(request.header("Authorization"), "Bearer  k ");
    EXPECT_EQ(request.url.path(), QStringLiteral("/api/v1/account"));
    // The last argument decides whether the key is used: "k" is passed, but with false the header
    // stays empty.
    EXPECT_FALSE(api->makeRequest({QStringLiteral("pricing")}, "GET", QStringLiteral("k"), false).header("Authorization").size());
    // An empty id would leave a path without a task, and "." or ".." are segments that URL
    // handling resolves away, so the request could reach another endpoint. makeRequest is a plain
    // function and throws at once, hence no run through AsyncTest.
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_THROW(api->makeRequest({QStringLiteral("tasks"), id}, "GET", {}, true), CloudAPIError);
}

// Keys, tokens and ticket headers with control characters never reach a header: nothing is sent.
TEST_F(CloudAPIClientTest, ControlCharactersNeverReachAHeader)
{
    auto api = client();
    // The kind depends on the input that was refused: a bad key gives invalidAPIKey, while a bad
    // feedback token or idempotency key gives badRequest.
    EXPECT_EQ(cloudErrorOf(api->account(QStringLiteral("k\r\nX-Injected: 1"))).kind, Kind::invalidAPIKey);
    EXPECT_EQ(cloudErrorOf(api->feedbackPage(QStringLiteral("tok\nX: y"), 1, 20)).kind, Kind::badRequest);
    EXPECT_EQ(cloudErrorOf(api->createUpload(QStringLiteral("k"), QStringLiteral("a"), 1, QStringLiteral("audio/mpeg"),
                                             {}, QStringLiteral("s"), QStringLiteral("id\r\n")))
                  .kind,
              Kind::badRequest);
    CloudUploadTicket ticket;
    ticket.uploadUrl = peerURL(QStringLiteral("/put"));
    ticket.headers.insert(QStringLiteral("x-meta"), QStringLiteral("a\r\nHost: elsewhere"));
    // The path names a file that is never created; the ticket's header value alone is reason
    // enough for the client to refuse before it contacts the peer.
    const CloudAPIError refused = cloudErrorOf(api->upload(m_dir.filePath(QStringLiteral("none")), ticket, {}));
    EXPECT_EQ(refused.code, 42202);
    EXPECT_TRUE(m_peer.requests().isEmpty());
}

// The envelope: a non-zero code beats the status; code 0 needs a 2xx and data.
TEST_F(CloudAPIClientTest, EnvelopeRules)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // The constructor's arguments are positional: code, kind, message, request id, retry delay
        // in milliseconds, available points, required points, maximum size, maximum duration. An
        // empty pair of braces skips a value, so the 1500 of the "retry after" case stands fifth.
        CloudAPIError expected;
    };
    // Details that cannot be read do not change the kind of the error, they are only dropped. They
    // are dropped together: in "points as text" the required 10 is a proper number, but the error
    // is expected to hold neither value. A Retry-After header on an empty 200 reply is likewise
    // not expected in the transport error.
    const QList<Case> cases = {
        {"no data", 200, R"({"code":0,"requestId":"r1"})", {},
         CloudAPIError(50001, Kind::internalError, QStringLiteral("empty data"), QStringLiteral("r1"))},
        {"null data", 200, R"({"code":0,"data":null})", {},
         CloudAPIError(50001, Kind::internalError, QStringLiteral("empty data"))},
        {"empty body", 200, "", {{"Retry-After", "3"}}, CloudAPIError::transport(httpStatusText(200))},
        {"proxy page", 502, "<html>bad gateway</html>", {}, CloudAPIError::transport(httpStatusText(502))},
        {"code as text", 200, R"({"code":"0","data":{}})", {}, CloudAPIError::transport(httpStatusText(200))},
        {"business code wins", 200, R"({"code":40902,"message":"dup","requestId":"r2"})", {},
         CloudAPIError(40902, Kind::alreadySubmitted, QStringLiteral("dup"), QStringLiteral("r2"))},
        {"success code on an error status", 500, R"({"code":0,"data":{}})", {},
         CloudAPIError::transport(httpStatusText(500))},
        {"redirects are not followed", 302, "", {{"Location", "https://elsewhere.invalid/"}},
         CloudAPIError::transport(httpStatusText(302))},
        {"points", 402, R"({"code":40201,"data":{"availablePoints":3,"requiredPoints":10}})", {},
         CloudAPIError(40201, Kind::insufficientPoints, {}, {}, {}, 3, 10)},
        {"points as text", 402, R"({"code":40201,"data":{"availablePoints":"3","requiredPoints":10}})", {},
         CloudAPIError(40201, Kind::insufficientPoints)},
        {"detail as a list", 402, R"({"code":40201,"data":[3]})", {}, CloudAPIError(40201, Kind::insufficientPoints)},
        {"limits", 413, R"({"code":41301,"data":{"maxSizeBytes":100,"maxDurationMs":5}})", {},
         CloudAPIError(41301, Kind::tooLarge, {}, {}, {}, {}, {}, 100, 5)},
        {"retry after", 429, R"({"code":42901})", {{"Retry-After", "1.5"}},
         CloudAPIError(42901, Kind::rateLimited, {}, {}, 1500)},
        {"retry after as a date", 429, R"({"code":42901})", {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}},
         CloudAPIError(42901, Kind::rateLimited)},
    };
    auto api = client();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reply(c.status, c.body, c.headers);
        EXPECT_EQ(cloudErrorOf(api->account(QStringLiteral("k"))), c.expected);
    }
    // Data of the wrong shape is a decode failure, not "empty data".
    reply(200, R"({"code":0,"data":"text"})");
    const CloudAPIError wrongShape = cloudErrorOf(api->account(QStringLiteral("k")));
    EXPECT_EQ(wrongShape.kind, Kind::transport);
    // The text names the place in the JSON, here the root of the data, and then both types, so a
    // decode failure can be traced to the field that caused it.
    EXPECT_EQ(wrongShape.transportDescription,
              L10nRuntime::text(K::responseDecodeFailed, {QStringLiteral("/: expected an object, found string")}));
}

TEST_F(CloudAPIClientTest, RetryAfterValues)
{
    // The header is read as seconds and returned as milliseconds: "1.5" gives 1500, and "0.0004"
    // is 0.4 ms and gives 0, which is still a value and not "none". A negative number comes
    // through with its sign, so a caller that waits by it has to deal with that. A leading space,
    // a unit, a date, "inf" or an empty text all give no value.
    const QList<std::pair<std::optional<QByteArray>, std::optional<qint64>>> cases = {
        {std::nullopt, std::nullopt},   {QByteArray("1.5"), 1500}, {QByteArray("0"), 0},
        {QByteArray("-2"), -2000},      {QByteArray("0.0004"), 0}, {QByteArray(" 1"), std::nullopt},
        {QByteArray("1s"), std::nullopt}, {QByteArray(""), std::nullopt},
        {QByteArray("Wed, 21 Oct 2026 07:28:00 GMT"), std::nullopt}, {QByteArray("inf"), std::nullopt},
    };
    for (const auto &[header, expected] : cases)
        EXPECT_EQ(CloudAPIClient::retryAfterMs(header), expected) << (header ? header->toStdString() : "none");
    // What goes into a log line never carries a signed query.
    EXPECT_EQ(CloudAPIClient::loggable(QUrl(QStringLiteral("https://h.example/raw/1?X-Sig=secret"))), QStringLiteral("/raw/1"));
}

TEST_F(CloudAPIClientTest, FeedbackCallsAndTheirQuery)
{
    auto api = client();
    // The same page is returned for every case, whatever page was asked for. Only the request is
    // under test here, not whether the reply agrees with it.
    const QByteArray page = R"({"code":0,"data":{"items":[],"total":0,"page":2,"perPage":20}})";
    // Out-of-range numbers are moved to the nearest allowed one before sending: page -5 becomes 1,
    // a size of 0 becomes 1 and a size of 250 becomes 100. The first case lies within the range
    // and goes out unchanged.
    const QList<std::tuple<qint64, qint64, QByteArray>> cases = {
        {2, 20, "/api/v1/feedback?page=2&perPage=20"},
        {-5, 0, "/api/v1/feedback?page=1&perPage=1"},
        {1, 250, "/api/v1/feedback?page=1&perPage=100"},
    };
    for (const auto &[number, size, target] : cases) {
        reply(200, page);
        AsyncTest::run(api->feedbackPage(QStringLiteral("tok"), number, size));
        EXPECT_EQ(m_peer.requests().last().target, target);
        EXPECT_FALSE(m_peer.requests().last().hasHeader("Authorization"));
    }
    reply(200, R"({"code":0,"data":{"feedbackNo":"F2","feedbackToken":"T2","createAt":9}})");
    AsyncTest::run(api->submitFeedback(QString(), 1, 3, QStringLiteral("c"), QStringLiteral("me@example.com"),
                                       QStringLiteral("1"), QStringLiteral("os"), QStringLiteral("settings.feedback"),
                                       std::nullopt));
    const auto &post = m_peer.requests().last();
    EXPECT_FALSE(post.hasHeader("Authorization"));
    // A token of std::nullopt leaves the header out, unlike an empty string, which still sends it.
    // Callers must keep the two apart.
    EXPECT_FALSE(post.hasHeader("X-Feedback-Token"));
    EXPECT_EQ(bodyOf(post)["contact"], "me@example.com");
    // A reply without the token fails the post; 42904 keeps its code for the caller.
    reply(200, R"({"code":0,"data":{"feedbackNo":"F3","createAt":9}})");
    EXPECT_EQ(cloudErrorOf(api->submitFeedback(QString(), 1, 1, QStringLiteral("c"), {}, QStringLiteral("1"),
                                               QStringLiteral("os"), QStringLiteral("p"), std::nullopt))
                  .kind,
              Kind::transport);
    reply(429, R"({"code":42904})");
    EXPECT_EQ(cloudErrorOf(api->feedbackPage(QStringLiteral("tok"), 1, 20)).code, 42904);
}

// A malformed, truncated, oversized or stalled reply ends in a transport error, never a hang.
TEST_F(CloudAPIClientTest, BrokenRepliesFailWithoutHanging)
{
    CloudAPIClient::Limits limits = loopbackLimits();
    // Short limits keep the stalling cases from holding up the test run. The 1024-byte cap is far
    // above the size of the broken replies, so it is not what makes them fail.
    limits.stallTimeoutMs = 300;
    limits.resourceTimeoutMs = 5'000;
    limits.maxReplyBytes = 1024;
    // The header announces 100 bytes but only 10 follow, so the client can tell that the reply is
    // incomplete.
    const QByteArray cutShort = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"code\":0,";
    const struct {
        const char *name;
        FakeHttpPeer::Reply reply;
    } broken[] = {
        {"truncated", {.status = 200, .body = "{\"code\":0,", .declaredLength = 100}},
        {"stalled mid-body", {.stall = true, .raw = cutShort}},
        {"silent", {.stall = true, .raw = QByteArray()}},
        {"not http", {.raw = QByteArray("not http at all\r\n\r\n")}},
    };
    for (const auto &c : broken) {
        SCOPED_TRACE(c.name);
        // Every case gets its own peer and client, so a connection left hanging by one cannot
        // disturb the next.
        FakeHttpPeer peer;
        peer.enqueue(c.reply);
        CloudAPIClient api(QUrl(QString::fromLatin1(peer.baseUrl())), limits);
        EXPECT_EQ(cloudErrorOf(api.pricing()).kind, Kind::transport);
    }
    // Apart from its size this is a valid success reply: the 4096 filler bytes exceed the cap of
    // 1024, and nothing else can make the call fail.
    reply(200, R"({"code":0,"data":{"announcement":")" + QByteArray(4096, 'a') + "\"}}");
    // Past the cap: a short error naming it, and the answer is never read.
    const CloudAPIError oversized = cloudErrorOf(client(QString(), limits)->pricing());
    EXPECT_EQ(oversized.kind, Kind::transport);
    // The cap of 1024 bytes is shown as 1 KiB. This is compared with fixed English text, not with
    // a message looked up by key, so a change of wording has to be made here too.
    EXPECT_EQ(oversized.transportDescription, QStringLiteral("The answer is larger than 1 KiB"));
}

TEST_F(CloudAPIClientTest, UploadStreamsTheFileByTheTicket)
{
    const QString audio = m_dir.filePath(QStringLiteral("a.mp3"));
    // Makes two seconds of a mono tone as the file to upload, which requires a working ffmpeg. The
    // rest of the test needs the file, so a failure stops it here.
    ASSERT_TRUE(TestMedia::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-ac"),
                                   QStringLiteral("1"), audio}));
    QFile file(audio);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read separately from the client, so that the size and the hash checked below do not depend
    // on the code under test.
    const QByteArray bytes = file.readAll();

    auto api = client();
    CloudUploadTicket ticket;
    ticket.taskId = QStringLiteral("t1");
    ticket.uploadUrl = peerURL(QStringLiteral("/bucket/obj?sig=secret"));
    // A ticket without a method must be sent as PUT.
    ticket.method = QString();
    QList<double> progress;
    reply(200, "");
    AsyncTest::run(api->upload(audio, ticket, [&](double f) { progress.append(f); }));
    const auto &put = m_peer.requests().last();
    EXPECT_EQ(put.method, "PUT");
    // The query has to arrive unchanged: it carries the signature, which belongs to this exact
    // address.
    EXPECT_EQ(put.target, "/bucket/obj?sig=secret");
    EXPECT_EQ(put.bodySize, bytes.size());
    EXPECT_EQ(put.bodySha256Hex, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // The ticket lists no headers yet, so the client must not add a content type of its own.
    EXPECT_FALSE(put.hasHeader("Content-Type"));
    EXPECT_FALSE(put.hasHeader("Authorization"));
    // Guards the call to last() below, which needs at least one entry. Progress is a fraction, and
    // the final report must be 1.0.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);

    // From here on the ticket names a method and a header, and both must be used as given.
    ticket.method = QStringLiteral("POST");
    ticket.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("audio/mpeg"));
    struct Case {
        int status;
        std::optional<CloudAPIError> expected;
    };
    // 201 and 412 both count as a finished upload. 413 has its own kind, while 403, 404 and 500
    // share code 40301 and differ only in the message, which is where the real status is kept.
    const QList<Case> cases = {
        {201, std::nullopt},
        {412, std::nullopt},
        {413, CloudAPIError(41301, Kind::tooLarge, QStringLiteral("upload HTTP 413"))},
        {403, CloudAPIError(40301, Kind::forbidden, QStringLiteral("upload HTTP 403"))},
        {404, CloudAPIError(40301, Kind::forbidden, QStringLiteral("upload HTTP 404"))},
        {500, CloudAPIError(40301, Kind::forbidden, QStringLiteral("upload HTTP 500"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        reply(c.status, "<Error/>");
        if (c.expected)
            EXPECT_EQ(cloudErrorOf(api->upload(audio, ticket, {})), *c.expected);
        else
            AsyncTest::run(api->upload(audio, ticket, {}));
        // Checked after successes and failures alike, since the request must look the same
        // whatever the answer was.
        EXPECT_EQ(m_peer.requests().last().method, "POST");
        EXPECT_EQ(m_peer.requests().last().header("Content-Type"), "audio/mpeg");
    }
}

// Qt would otherwise send to or read from file: and plain http addresses.
TEST_F(CloudAPIClientTest, ServerSuppliedAddressesMustBeHttps)
{
    // Built with the default limits, which do not include the loopback allowance.
    CloudAPIClient strict(QUrl(QStringLiteral("https://api.example.invalid")));
    auto loopback = client();
    // The scheme is compared without regard to case, a host is required, and an address with a
    // user name and password is refused even over https.
    const QList<std::pair<QString, bool>> cases = {
        {QStringLiteral("https://bucket.example.invalid/o?x=1"), true},
        {QStringLiteral("HTTPS://bucket.example.invalid/o"), true},
        {QStringLiteral("http://bucket.example.invalid/o"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("ftp://h/o"), false},
        {QStringLiteral("https:///nohost"), false},
        {QStringLiteral("https://user:pw@h/o"), false},
        {QStringLiteral("not a url"), false},
        {QString(), false},
    };
    for (const auto &[text, accepted] : cases)
        EXPECT_EQ(strict.acceptedServiceURL(text).has_value(), accepted) << text.toStdString();
    EXPECT_FALSE(strict.acceptedServiceURL(peerURL(QStringLiteral("/x"))));
    EXPECT_TRUE(loopback->acceptedServiceURL(peerURL(QStringLiteral("/x"))));
    // The allowance covers the loopback address only; plain http to another host stays refused.
    EXPECT_FALSE(loopback->acceptedServiceURL(QStringLiteral("http://10.0.0.1/x")));

    CloudUploadTicket ticket;
    ticket.uploadUrl = QStringLiteral("file:///etc/hosts");
    // Upload and download refuse the same kind of address with different errors: code 42202 for
    // the upload, a transport error for the download.
    EXPECT_EQ(cloudErrorOf(loopback->upload(m_dir.filePath(QStringLiteral("x")), ticket, {})),
              CloudAPIError(42202, Kind::unsupportedFormat));
    EXPECT_EQ(cloudErrorOf(loopback->downloadRaw(QStringLiteral("file:///etc/hosts"))).kind, Kind::transport);
    EXPECT_TRUE(m_peer.requests().isEmpty());
}

TEST_F(CloudAPIClientTest, CancelReadsItsOwnReply)
{
    auto api = client();
    // For cancel, a 409 with a non-zero code is an answer and not an exception: the caller gets
    // the status, the code and the task's state, where the number 15 is read as canceling.
    reply(409, R"({"code":40901,"data":{"taskId":"t1","status":15,"chargedPoints":2}})");
    auto response = AsyncTest::run(api->cancel(QStringLiteral("k"), QStringLiteral("t1")));
    EXPECT_EQ(response.httpStatus, 409);
    EXPECT_EQ(response.code, 40901);
    ASSERT_TRUE(response.result);
    EXPECT_EQ(response.result->status, CloudTaskStatus::canceling);
    EXPECT_EQ(response.result->chargedPoints, 2);

    // The task data cannot be read because its status is text. Only the result is missing then;
    // the call itself still returns.
    reply(409, R"({"code":40901,"data":{"status":"x"}})");
    EXPECT_FALSE(AsyncTest::run(api->cancel(QStringLiteral("k"), QStringLiteral("t1"))).result);

    reply(202, R"({"code":0,"data":{"taskId":"t1"}})");
    response = AsyncTest::run(api->cancel(QStringLiteral("k"), QStringLiteral("t1")));
    EXPECT_EQ(response.httpStatus, 202);
    EXPECT_EQ(response.code, 0);

    // Code 0 on an error status is a failure here too, so returning the reply instead of throwing
    // does not extend to every status.
    reply(500, R"({"code":0})");
    EXPECT_EQ(cloudErrorOf(api->cancel(QStringLiteral("k"), QStringLiteral("t1"))).kind, Kind::transport);
    // An unknown task does throw, with its own kind and the request id. The Retry-After header is
    // sent along, but the expected error holds no delay.
    reply(404, R"({"code":40401,"requestId":"r"})", {{"Retry-After", "3"}});
    EXPECT_EQ(cloudErrorOf(api->cancel(QStringLiteral("k"), QStringLiteral("t1"))),
              CloudAPIError(40401, Kind::taskNotFound, {}, QStringLiteral("r")));
}

TEST_F(CloudAPIClientTest, RecentTasksNeverFailOnAnUnreadableList)
{
    // The list may be the data itself or stand under "items". It is read as a whole: one task with
    // its status as text empties the list, so that case expects 0 and not 1. All cases use status
    // 200 and code 0, so nothing is said here about replies that carry an error code.
    const QList<std::pair<QByteArray, qsizetype>> cases = {
        {R"({"code":0,"data":[]})", 0},
        {R"({"code":0,"data":{"items":null}})", 0},
        {R"({"code":0})", 0},
        {R"({"code":0,"data":"text"})", 0},
        {R"({"code":0,"data":[{"taskId":"a"},{"taskId":"b","status":"13"}]})", 0},
        {R"({"code":0,"data":[{"taskId":"a"},{"taskId":"b"}]})", 2},
        {R"({"code":0,"data":{"items":[{"taskId":"a","chargedPoints":4}]}})", 1},
    };
    auto api = client();
    for (const auto &[body, count] : cases) {
        reply(200, body);
        EXPECT_EQ(AsyncTest::run(api->recentTasks(QStringLiteral("k"), 20)).size(), count) << body.toStdString();
    }
}

TEST_F(CloudAPIClientTest, DownloadStreamsToAPartFileAndPublishesByRename)
{
    const QByteArray envelope =
        R"({"schema":"kadrel.recognition.raw/1","provider":{"id":"volcengine","responseSchema":"volcengine.seedasr.auc/v1"}})";
    auto api = client();
    const QString destination = m_dir.filePath(QStringLiteral("recognition.raw.json"));
    reply(200, envelope);
    const DownloadedRawRecognition downloaded =
        AsyncTest::run(api->downloadRaw(peerURL(QStringLiteral("/raw?X-Sig=abc")), destination));
    // The result holds the exact bytes received next to the envelope parsed from them, and the
    // file published below must have the same bytes.
    EXPECT_EQ(downloaded.data, envelope);
    EXPECT_EQ(downloaded.envelope.provider.id, QStringLiteral("volcengine"));
    EXPECT_FALSE(m_peer.requests().last().hasHeader("Authorization"));
    QFile published(destination);
    ASSERT_TRUE(published.open(QIODevice::ReadOnly));
    EXPECT_EQ(published.readAll(), envelope);
    // The part file stands beside the destination under the same name plus ".part", and the rename
    // must leave none behind.
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral(".part")));

    // A second path, because the first one now exists. No download below may succeed, so neither
    // this file nor its part file may ever appear.
    const QString other = m_dir.filePath(QStringLiteral("other.json"));
    struct Case {
        int status;
        QByteArray body;
        std::optional<CloudAPIError> expected; // none: a parse error of the envelope's schema
    };
    // Only 404 means that the task is unknown; 403 and 500 are both reported as an expired result.
    // The last case is a good HTTP reply whose schema ends in /9 instead of /1.
    const QList<Case> cases = {
        {404, "", CloudAPIError(40401, Kind::taskNotFound)},
        {403, "denied", CloudAPIError(41001, Kind::resultExpired)},
        {500, "", CloudAPIError(41001, Kind::resultExpired)},
        {200, R"({"schema":"kadrel.recognition.raw/9"})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        reply(c.status, c.body);
        if (c.expected) {
            EXPECT_EQ(cloudErrorOf(api->downloadRaw(peerURL(QStringLiteral("/raw")), other)), *c.expected);
        } else {
            // cloudErrorOf cannot be used here: it would report a RecognitionParseError as a wrong
            // kind of failure.
            try {
                AsyncTest::run(api->downloadRaw(peerURL(QStringLiteral("/raw")), other));
                ADD_FAILURE() << "accepted another schema";
            } catch (const RecognitionParseError &e) {
                EXPECT_EQ(e, RecognitionParseError::unsupportedEnvelopeSchema(QStringLiteral("kadrel.recognition.raw/9")));
            }
        }
        EXPECT_FALSE(QFile::exists(other));
        EXPECT_FALSE(QFile::exists(other + QStringLiteral(".part")));
    }
    reply(200, "not json");
    // Text that is not JSON at all is a transport error of the client, unlike readable JSON with
    // another schema, which gives a parse error.
    const CloudAPIError notJSON = cloudErrorOf(api->downloadRaw(peerURL(QStringLiteral("/raw")), other));
    EXPECT_EQ(notJSON.kind, Kind::transport);
    EXPECT_FALSE(QFile::exists(other));

    CloudAPIClient::Limits small = loopbackLimits();
    // The envelope is longer than 64 bytes, so the same body that was accepted above must now
    // fail, and the partly written file must be gone as well.
    small.maxDownloadBytes = 64;
    reply(200, envelope);
    EXPECT_EQ(cloudErrorOf(client(QString(), small)->downloadRaw(peerURL(QStringLiteral("/raw")), other)).kind,
              Kind::transport);
    EXPECT_FALSE(QFile::exists(other + QStringLiteral(".part")));
    EXPECT_FALSE(QFile::exists(other));
}

// The product path: https only, the system's trust store (here holding the test
// authority), no loopback allowance.
TEST(CloudAPIClientTlsTest, SpeaksHttpsThroughTheSystemTrustStore)
{
    FakeHttpPeer peer(FakeHttpPeer::Tls);
    CloudAPIClient::Limits limits;
    // Only the stall time is changed, to keep the stalled reply below short. Plain http on the
    // loopback stays forbidden, which the last check of this test relies on.
    limits.stallTimeoutMs = 500;
    CloudAPIClient api(QUrl(QString::fromLatin1(peer.baseUrl("/api"))), limits);

    peer.enqueue({200, R"({"code":0,"data":{"availablePoints":9,"status":1}})"});
    const CloudAccount account = AsyncTest::run(api.account(QStringLiteral("k")));
    EXPECT_EQ(account.availablePoints, 9);
    EXPECT_EQ(peer.requests().last().target, "/api/v1/account");
    EXPECT_EQ(peer.requests().last().header("Authorization"), "Bearer k");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.bin"));
    {
        // The inner scope closes the file, and so writes out its buffer, before the upload opens
        // it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(64 * 1024, 'x'));
    }
    CloudUploadTicket ticket;
    ticket.uploadUrl = QString::fromLatin1(peer.baseUrl("/put?sig=1"));
    peer.enqueue({200, ""});
    AsyncTest::run(api.upload(file, ticket, {}));
    EXPECT_EQ(peer.requests().last().bodySize, 64 * 1024);

    // No provider and no destination this time: the schema alone is enough for the envelope to be
    // accepted, and the bytes are returned without a file being asked for.
    const QByteArray raw = R"({"schema":"kadrel.recognition.raw/1"})";
    peer.enqueue({200, raw});
    EXPECT_EQ(AsyncTest::run(api.downloadRaw(QString::fromLatin1(peer.baseUrl("/raw")))).data, raw);

    // A stalled and a cut reply are tried again here because TLS adds its own layer to reading and
    // closing a connection. The cut one sends 10 of the 200 bytes it declares.
    FakeHttpPeer::Reply stalled;
    stalled.stall = true;
    peer.enqueue(stalled);
    EXPECT_EQ(cloudErrorOf(api.pricing()).kind, Kind::transport);
    FakeHttpPeer::Reply cut;
    cut.body = R"({"code":0,)";
    cut.declaredLength = 200;
    peer.enqueue(cut);
    EXPECT_EQ(cloudErrorOf(api.pricing()).kind, Kind::transport);

    // Plain http is refused for addresses the service hands out, even on the loopback.
    ticket.uploadUrl = QStringLiteral("http://127.0.0.1:%1/put").arg(peer.port());
    // No reply is queued for this upload, as the address must be refused before any request is
    // made.
    EXPECT_EQ(cloudErrorOf(api.upload(file, ticket, {})).code, 42202);
}

// A connection the server closes before answering fails the call; the request
// reached the server exactly once for that call, never resent behind the
// caller's back (a second submit could start and bill a second task). The
// caller's own next attempt is one more arrival, and fails the same way.
TEST(CloudAPIClientSendOnceTest, AConnectionClosedBeforeAnyAnswerIsNeverResent)
{
    struct Case {
        const char *name;
        // Compared with the full recorded target, query included. The targets differ between the
        // cases, so their arrivals are not mixed up.
        QByteArray target; // the arrivals counted
        // Every call is wrapped as a Task<void>, so that calls with different result types fit
        // into one table. The parameters are references kept by the coroutine, so the client, the
        // peer and the path must live until it ends; cloudErrorOf runs it to its end within the
        // same statement.
        std::function<QCoro::Task<void>(CloudAPIClient &, const FakeHttpPeer &, const QString &)> call;
    };
    const QList<Case> cases = {
        {"submit", "/api/v1/tasks/t1/submit",
         [](CloudAPIClient &c, const FakeHttpPeer &, const QString &) -> QCoro::Task<void> {
             auto calling = c.submit(QStringLiteral("k"), QStringLiteral("t1"));
             co_await calling;
         }},
        {"upload ticket", "/api/v1/uploads",
         [](CloudAPIClient &c, const FakeHttpPeer &, const QString &) -> QCoro::Task<void> {
             auto calling = c.createUpload(QStringLiteral("k"), QStringLiteral("a.mp3"), 5, QStringLiteral("audio/mpeg"),
                                           std::nullopt, QStringLiteral("ab12"), QStringLiteral("idem-1"));
             co_await calling;
         }},
        {"cancel", "/api/v1/tasks/t1/cancel",
         [](CloudAPIClient &c, const FakeHttpPeer &, const QString &) -> QCoro::Task<void> {
             auto calling = c.cancel(QStringLiteral("k"), QStringLiteral("t1"));
             co_await calling;
         }},
        {"account", "/api/v1/account",
         [](CloudAPIClient &c, const FakeHttpPeer &, const QString &) -> QCoro::Task<void> {
             auto calling = c.account(QStringLiteral("k"));
             co_await calling;
         }},
        {"audio upload", "/put?sig=1",
         [](CloudAPIClient &c, const FakeHttpPeer &peer, const QString &file) -> QCoro::Task<void> {
             // A local of this coroutine, so the ticket lives until the awaited upload is over.
             CloudUploadTicket ticket;
             ticket.taskId = QStringLiteral("t1");
             ticket.uploadUrl = QString::fromLatin1(peer.baseUrl("/put?sig=1"));
             auto calling = c.upload(file, ticket, {});
             co_await calling;
         }},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.mp3"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(256 * 1024, 'a'));
    }
    for (const FakeHttpPeer::Mode mode : {FakeHttpPeer::Plain, FakeHttpPeer::Tls}) {
        FakeHttpPeer peer(mode);
        // No replies are queued in this test, since the peer closes the connection on each
        // request.
        peer.hangUpOnEveryRequest();
        CloudAPIClient::Limits limits;
        // Needed by the audio upload over plain HTTP; in the TLS round the addresses are https
        // anyway.
        limits.allowPlainLoopback = true;
        CloudAPIClient api(QUrl(QString::fromLatin1(peer.baseUrl("/api"))), limits);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (peer.isTls() ? " over TLS" : " over plain HTTP"));
            for (int attempt = 1; attempt <= 2; ++attempt) {
                EXPECT_EQ(cloudErrorOf(c.call(api, peer, file)).kind, Kind::transport);
                const auto arrivals = std::count_if(peer.requests().cbegin(), peer.requests().cend(),
                                                    [&](const auto &r) { return r.target == c.target; });
                // The peer lives through the whole round and its list keeps growing, so the count
                // must equal the number of attempts: 1 after the first, 2 after the second. A
                // request sent twice would already show as 2 on the first attempt.
                EXPECT_EQ(arrivals, attempt);
            }
        }
    }
}

TEST(CloudAPIClientTransport, ACancelledUploadStopsOnTheWire)
{
    FakeHttpPeer peer;
    CloudAPIClient::Limits limits;
    limits.allowPlainLoopback = true;
    CloudAPIClient api(QUrl(QString::fromLatin1(peer.baseUrl("/api"))), limits);
    CloudUploadTicket ticket;
    ticket.uploadUrl = QString::fromLatin1(peer.baseUrl("/put?sig=1"));
    // Counts progress reports that arrive while the token is already cancelled.
    int progressAfterCancel = 0;
    // The helper supplies the file and the token, while this lambda only starts the upload. The
    // ticket and the counter are captured by reference and outlive the helper's call.
    expectCancelStopsTheUpload(peer, [&](const QString &path, const CancellationToken &token) {
        return api.upload(
            path, ticket, [&](double) { progressAfterCancel += token.isCancelled() ? 1 : 0; }, token);
    });
    // Read only after the helper has returned. A caller can rely on it that no progress is
    // reported once it has cancelled.
    EXPECT_EQ(progressAfterCancel, 0);
}
