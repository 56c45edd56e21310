// One request on a connection of its own: how answers are framed and read,
// what counts as a failure, and that nothing is sent twice.
#include "Foundation/CancellationError.h"
#include "Foundation/HttpExchange.h"
#include "support/AsyncTest.h"
#include "support/FakeHttpPeer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace {

using Failure = HttpExchange::Failure;

// What one exchange came to. On success response is set and failure stays none; on an
// HttpExchange::Error response stays empty and failure holds its kind. body can hold bytes in both
// cases, since chunks are handed over while the answer is still being read.
struct Outcome {
    std::optional<HttpExchange::Response> response;
    QByteArray body;
    Failure failure = Failure::none;
};

// Waits for the exchange to end and turns a thrown HttpExchange::Error into a value, so a test can
// compare failures without a try block. Other exceptions pass through to the test.
Outcome exchange(HttpExchange::Request request, HttpExchange::Limits limits = {}, HttpExchange::Hooks hooks = {})
{
    Outcome outcome;
    // A test that brings its own body hook gets no collected body: outcome.body then stays empty.
    // The default hook refers to the local outcome, which works because AsyncTest::run returns
    // only once there is a result or an error.
    if (!hooks.body)
        hooks.body = [&outcome](QByteArrayView chunk) {
            outcome.body.append(chunk);
            return true;
        };
    try {
        outcome.response = AsyncTest::run(HttpExchange::send(std::move(request), limits, std::move(hooks)));
    } catch (const HttpExchange::Error &error) {
        outcome.failure = error.failure;
    }
    return outcome;
}

// Builds a request without headers or body, in the field order of Request: method, URL, headers,
// body device. The method is a parameter, so PUT, POST and HEAD requests are made here too.
HttpExchange::Request get(const FakeHttpPeer &peer, const QByteArray &path = "/x", const QByteArray &method = "GET")
{
    return {method, QUrl(QString::fromLatin1(peer.baseUrl(path))), {}, nullptr};
}

// The bytes are the whole answer, status line and framing included, so a case can hold answers
// that the other Reply fields could not express.
FakeHttpPeer::Reply raw(const QByteArray &bytes)
{
    FakeHttpPeer::Reply reply;
    reply.raw = bytes;
    return reply;
}

} // namespace

TEST(HttpExchangeTest, AnswersAreFramedByLengthChunksOrClose)
{
    // In the chunked case 5 and 6 are hexadecimal sizes: "hello" and " world" make 11 bytes, and
    // neither the extension x=y nor the trailer T may show up in the body. HEAD announces 99 bytes
    // that never follow, so waiting for them would end in a failure. The redirect has to come back
    // as status 307 with its Location not visited.
    const struct {
        const char *name;
        QByteArray method;
        QByteArray answer;
        int status;
        QByteArray body;
    } cases[] = {
        {"length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-A: 1\r\n\r\nhello", 200, "hello"},
        {"chunked with extension and trailer", "POST",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n6\r\n world\r\n0\r\nT: 1\r\n\r\n",
         201, "hello world"},
        {"until close", "GET", "HTTP/1.0 200 OK\r\n\r\nto the end", 200, "to the end"},
        {"interim answers skipped", "PUT",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\nHTTP/1.1 412 No\r\nContent-Length: 2\r\n\r\nno",
         412, "no"},
        {"no content", "DELETE", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"head has no body", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n", 200, ""},
        {"redirect is an answer", "GET", "HTTP/1.1 307 Moved\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n",
         307, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpPeer peer;
        peer.enqueue(raw(c.answer));
        const Outcome outcome = exchange(get(peer, "/x", c.method));
        // ASSERT leaves the test here when there is no response, since the next line dereferences
        // it.
        ASSERT_TRUE(outcome.response.has_value()) << int(outcome.failure);
        EXPECT_EQ(outcome.response->status, c.status);
        EXPECT_EQ(outcome.body, c.body);
        // One queued answer, one request: a silent second attempt would be counted here.
        EXPECT_EQ(peer.requests().size(), 1);
    }
}

TEST(HttpExchangeTest, BrokenAnswersAndRefusalsFail)
{
    // closed means the connection ended before the answer was complete, as with 3 body bytes out
    // of 10 declared. malformed means the bytes cannot be read as one answer: "zz" is no
    // hexadecimal chunk size, lengths 1 and 2 contradict each other, and 101 switches to a
    // protocol that was not asked for.
    const struct {
        const char *name;
        FakeHttpPeer::Reply reply;
        Failure failure;
    } cases[] = {
        {"closed without answer", {.closeWithoutAnswer = true}, Failure::closed},
        {"cut short", {.status = 200, .body = "abc", .declaredLength = 10}, Failure::closed},
        {"not http", raw("SSH-2.0-OpenSSH\r\n\r\n"), Failure::malformed},
        {"bad chunk size", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), Failure::malformed},
        {"lengths disagree", raw("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"), Failure::malformed},
        {"switching protocols", raw("HTTP/1.1 101 Switching\r\n\r\n"), Failure::malformed},
        {"stalled", {.stall = true, .raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab")}, Failure::stalled},
    };
    HttpExchange::Limits limits;
    // Only the stalled case needs this: it announces 9 bytes, sends 2 and then goes quiet. The
    // short limit lets that case fail after about 300 ms.
    limits.stallTimeoutMs = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpPeer peer;
        peer.enqueue(c.reply);
        EXPECT_EQ(exchange(get(peer), limits).failure, c.failure);
        EXPECT_EQ(peer.requests().size(), 1);
    }

    // This peer serves the rest of the test. Its request count at the end tells the one exchange
    // that was sent from those that must fail before sending.
    FakeHttpPeer peer;
    peer.enqueue({200, QByteArray(1000, 'a')});
    HttpExchange::Hooks refusing;
    // Returning false from the body hook gives up the answer, which is reported as refused and not
    // as a fault of the server.
    refusing.body = [](QByteArrayView) { return false; };
    EXPECT_EQ(exchange(get(peer), {}, refusing).failure, Failure::refused);

    // A line end inside a value would start a header line of its own in the sent head. The length
    // 3 is given for the last value because the constructor would otherwise stop at the NUL and
    // leave a plain "a".
    for (const QByteArray &value : {QByteArray("a\r\nX-Forged: 1"), QByteArray("a\nb"), QByteArray("a\0b", 3)}) {
        HttpExchange::Request forged = get(peer);
        forged.headers.append({"X-Value", value});
        EXPECT_EQ(exchange(forged).failure, Failure::invalidRequest);
    }
    EXPECT_EQ(exchange({"GET", QUrl(QStringLiteral("ftp://127.0.0.1/x")), {}, nullptr}).failure, Failure::invalidRequest);
    // The single request is the one whose body was refused; the three forged headers and the ftp
    // URL added none.
    EXPECT_EQ(peer.requests().size(), 1);
}

// The head as sent: our Host unless one is given, the caller's headers in
// order, the body's length, and a connection that is not kept.
TEST(HttpExchangeTest, SendsOneHeadAndStreamsTheBodyWithProgress)
{
    FakeHttpPeer peer(FakeHttpPeer::Tls);
    // 3 MiB plus 7 is 3,145,735 bytes. The odd size leaves a partial last piece for a power-of-two
    // buffer, so a lost tail would show in the sizes below.
    const QByteArray payload(3 * 1024 * 1024 + 7, 'p');
    QBuffer body;
    body.setData(payload);
    // The device has to be open for reading before the exchange can draw the body from it.
    body.open(QIODevice::ReadOnly);
    HttpExchange::Request request{"PUT", QUrl(QString::fromLatin1(peer.baseUrl("/o/a%20b?sig=1&x"))),
                                  {{"Content-Type", "audio/mpeg"}, {"X-Empty", ""}}, &body};
    // Starts below zero so that a first report of 0 bytes still counts as growth. Equal reports in
    // a row are allowed; only a step back fails.
    qint64 lastSent = -1;
    bool growing = true;
    HttpExchange::Hooks hooks;
    hooks.uploadProgress = [&](qint64 sent, qint64 total) {
        EXPECT_EQ(total, payload.size());
        growing = growing && sent >= lastSent;
        lastSent = sent;
    };
    peer.enqueue({200, "ok"});
    const Outcome outcome = exchange(request, {}, hooks);
    ASSERT_TRUE(outcome.response.has_value()) << int(outcome.failure);
    EXPECT_EQ(outcome.body, "ok");
    EXPECT_TRUE(growing);
    EXPECT_EQ(lastSent, payload.size());

    ASSERT_EQ(peer.requests().size(), 1);
    const auto &sent = peer.requests()[0];
    EXPECT_EQ(sent.method, "PUT");
    // The escape %20 and the key without a value must reach the server as written, because a
    // decoded or reordered target would be a different request, for instance to a server that
    // checks a signature over it.
    EXPECT_EQ(sent.target, "/o/a%20b?sig=1&x");
    EXPECT_EQ(sent.header("Host"), "127.0.0.1:" + QByteArray::number(peer.port()));
    EXPECT_EQ(sent.header("Content-Length"), QByteArray::number(payload.size()));
    EXPECT_EQ(sent.header("Connection"), "close");
    // Presence is tested, not the value: a header with an empty value must still be sent.
    EXPECT_TRUE(sent.hasHeader("X-Empty"));
    // The caller's first header stands at index 1, behind one header that the exchange puts in
    // front.
    EXPECT_EQ(sent.headers[1].first, "Content-Type");
    EXPECT_EQ(sent.bodySize, payload.size());

    HttpExchange::Request named = get(peer, "/", "POST");
    named.headers = {{"Host", "bucket.example.com"}};
    peer.enqueue({200, {}});
    ASSERT_TRUE(exchange(named).response.has_value());
    EXPECT_EQ(peer.requests()[1].header("Host"), "bucket.example.com");
    // A POST without a body device still states a length of 0, so the server need not guess
    // whether a body follows.
    EXPECT_EQ(peer.requests()[1].header("Content-Length"), "0");
}

// Answers read byte by byte as a slow server writes them: anything that is
// not a whole answer framed one way only fails, and never as a success with
// part of a body.
TEST(HttpExchangeTest, AnswersThatAreNotWholeOrNotFramedOneWayFail)
{
    using Ending = FakeHttpPeer::Ending;
    // Neither a length nor chunks are given, so the end of the connection is the only mark of the
    // end of the body. How the connection ends therefore decides whether this text is whole.
    const QByteArray unframed = "HTTP/1.1 200 OK\r\nX-A: 1\r\n\r\nthe part that arrived";
    // Under TLS the close notify is what tells a finished answer from a cut one. The folded line
    // could be read in two ways: as a length of 2, giving "he", or as part of X-Note, giving
    // "hello" up to the close. The last case closes in order, but after 3 of the 5 bytes its chunk
    // promised, so it still counts as cut short.
    const struct {
        const char *name;
        FakeHttpPeer::Mode mode;
        QByteArray answer;
        Ending ending;
        Failure failure;
    } cases[] = {
        {"no length, then a reset", FakeHttpPeer::Plain, unframed, Ending::reset, Failure::closed},
        {"no length, then a reset under TLS", FakeHttpPeer::Tls, unframed, Ending::reset, Failure::closed},
        {"TLS ends without a close notify", FakeHttpPeer::Tls, unframed, Ending::noCloseNotify, Failure::closed},
        {"a folded header line", FakeHttpPeer::Plain, "HTTP/1.1 200 OK\r\nX-Note: a\r\n Content-Length: 2\r\n\r\nhello",
         Ending::close, Failure::malformed},
        {"chunked with an empty last element", FakeHttpPeer::Plain,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked,\r\n\r\n5\r\nhello\r\n0\r\n\r\n", Ending::close, Failure::malformed},
        {"a second, empty Transfer-Encoding", FakeHttpPeer::Plain,
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding:\r\n\r\n5\r\nhello\r\n0\r\n\r\n", Ending::close,
         Failure::malformed},
        {"a chunk cut short under TLS", FakeHttpPeer::Tls, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
         Ending::close, Failure::closed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpPeer peer(c.mode);
        FakeHttpPeer::Reply reply = raw(c.answer);
        reply.trickle = true;
        reply.ending = c.ending;
        peer.enqueue(reply);
        const Outcome outcome = exchange(get(peer));
        // Part of the body may already have gone to the hook by then. What matters is that no
        // response is returned with it.
        EXPECT_FALSE(outcome.response.has_value()) << outcome.body.toStdString();
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(peer.requests().size(), 1);
    }

    // The same answer ended in order is whole: it is the ending that fails above.
    for (const FakeHttpPeer::Mode mode : {FakeHttpPeer::Plain, FakeHttpPeer::Tls}) {
        FakeHttpPeer peer(mode);
        FakeHttpPeer::Reply reply = raw(unframed);
        // The ending is left at its default here, unlike in the cases above, and the same text
        // must now be accepted in both modes.
        reply.trickle = true;
        peer.enqueue(reply);
        const Outcome outcome = exchange(get(peer));
        ASSERT_TRUE(outcome.response.has_value()) << int(outcome.failure);
        EXPECT_EQ(outcome.body, "the part that arrived");
    }
}

TEST(HttpExchangeTest, AnAnswerPastTheCapEndsTheExchange)
{
    HttpExchange::Limits limits;
    limits.maxAnswerBytes = 1024;
    // Far longer than the test should take. A client that waited for the announced body would fail
    // as stalled after 20 seconds, and not as tooLarge.
    limits.stallTimeoutMs = 20'000;

    // An announced length over the cap: refused before any of the body,
    // which this server never sends.
    FakeHttpPeer peer;
    FakeHttpPeer::Reply announced{200, {}};
    announced.declaredLength = 300 * 1024 * 1024;
    announced.stall = true;
    peer.enqueue(announced);
    int bodyCalls = 0;
    // HttpExchange::send is called directly because exchange() keeps only the kind of failure,
    // while the detail text is checked as well.
    HttpExchange::Hooks counting;
    counting.body = [&](QByteArrayView) {
        ++bodyCalls;
        return true;
    };
    QString detail;
    try {
        AsyncTest::run(HttpExchange::send(get(peer), limits, counting));
        ADD_FAILURE() << "an answer past the cap was taken";
    } catch (const HttpExchange::Error &error) {
        EXPECT_EQ(error.failure, Failure::tooLarge);
        detail = error.detail;
    }
    EXPECT_EQ(bodyCalls, 0);
    // The message names the cap in readable form, 1024 bytes as 1 KiB, and stays short enough to
    // show to a person.
    EXPECT_TRUE(detail.contains(QLatin1String("1 KiB"))) << detail.toStdString();
    EXPECT_LT(detail.size(), 200);

    // Chunked, so of no known length: ended as soon as the cap is passed.
    QByteArray chunks;
    // Hexadecimal 40 is 64 bytes, so 64 chunks carry 4096 bytes, four times the cap.
    for (int i = 0; i < 64; ++i)
        chunks += "40\r\n" + QByteArray(64, 'x') + "\r\n";
    peer.enqueue(raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n"));
    const Outcome outcome = exchange(get(peer), limits);
    EXPECT_EQ(outcome.failure, Failure::tooLarge);
    // The hook must not be given more than the cap, even when a chunk or a read goes past it.
    EXPECT_LE(outcome.body.size(), 1024);

    // At the cap exactly is still whole.
    peer.enqueue({200, QByteArray(1024, 'y')});
    EXPECT_EQ(exchange(get(peer), limits).body.size(), 1024);
}

// A process pipe is a sequential device and cannot tell its size beforehand, so no length can be
// announced and the end of the output has to end the body.
TEST(HttpExchangeTest, ABodyOfUnknownSizeIsSentChunkedToItsEnd)
{
    FakeHttpPeer peer;
    constexpr qint64 size = 3'000'007;
    QProcess producer;
    // head writes exactly size zero bytes and exits, which gives the pipe a definite end.
    producer.start(QStringLiteral("head"), {QStringLiteral("-c"), QString::number(size), QStringLiteral("/dev/zero")});
    ASSERT_TRUE(producer.waitForStarted());
    producer.closeWriteChannel();
    HttpExchange::Request request = get(peer, "/pipe", "PUT");
    request.body = &producer;
    peer.enqueue({200, "ok"});
    const Outcome outcome = exchange(request);
    ASSERT_TRUE(outcome.response.has_value()) << int(outcome.failure);
    ASSERT_EQ(peer.requests().size(), 1);
    const auto &sent = peer.requests()[0];
    EXPECT_EQ(sent.header("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(sent.hasHeader("Content-Length"));
    EXPECT_EQ(sent.bodySize, size);
    // The hash is taken over the body without its framing. Chunk sizes or line ends left in it, or
    // missing bytes, would change the result.
    EXPECT_EQ(sent.bodySha256Hex,
              QCryptographicHash::hash(QByteArray(size, '\0'), QCryptographicHash::Sha256).toHex());
    // The process has to be over before producer is destroyed, since QProcess kills a child that
    // is still running.
    producer.waitForFinished();
}

// A 64 MiB upload stopped after its first MiB: the connection closes, the
// server gets little more than what was already on its way, and no hook runs
// after the stop.
TEST(HttpExchangeTest, CancellingOrDroppingAnUploadStopsTheWire)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    constexpr qint64 size = 64LL * 1024 * 1024;
    // Growing the file by resize gives 64 MiB to read without writing them first.
    ASSERT_TRUE(file.resize(size));

    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "cancelled");
        FakeHttpPeer peer;
        // Both rounds share the file, and the first one leaves its position somewhere in the
        // middle.
        ASSERT_TRUE(file.seek(0));
        HttpExchange::Request request = get(peer, "/o", "PUT");
        request.body = &file;
        CancellationToken token;
        // The request holds a copy of the token, and cancelling the local one still stops the
        // call: copies share their state.
        request.cancellation = token;
        bool stopped = false;
        int hooksAfterStop = 0;
        HttpExchange::Hooks hooks;
        hooks.uploadProgress = [&](qint64, qint64) { hooksAfterStop += stopped ? 1 : 0; };
        hooks.body = [&](QByteArrayView) {
            hooksAfterStop += stopped ? 1 : 0;
            return true;
        };
        // Kept in an optional so that the drop round can destroy the call in mid-upload with
        // reset(). The upload moves on while waitUntil waits.
        std::optional<HttpExchange::Call> call(HttpExchange::send(request, {}, hooks));
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return peer.bodyBytesReceived() >= 1024 * 1024; }));
        const qint64 atStop = peer.bodyBytesReceived();
        // Set before the stop itself, so a hook that runs during cancel() or during destruction is
        // counted too.
        stopped = true;
        if (drop) {
            call.reset();
        } else {
            token.cancel();
            EXPECT_THROW(AsyncTest::run(std::move(*call)), CancellationError);
        }
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return peer.closedConnections() == 1; }));
        // What sat in the socket buffers still arrives; the rest never leaves.
        EXPECT_LT(peer.bodyBytesReceived() - atStop, 16LL * 1024 * 1024);
        // The peer lists a request only once its body is complete, so a broken-off upload leaves
        // the list empty.
        EXPECT_TRUE(peer.requests().isEmpty());
        // Gives callbacks still waiting in the event queue the chance to run before the count is
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(hooksAfterStop, 0);
    }
}

// A proxy named in the environment carries the request, as curl reads it.
TEST(HttpExchangeTest, AProxyFromTheEnvironmentIsUsed)
{
    FakeHttpPeer proxy;
    qputenv("http_proxy", proxy.baseUrl());
    proxy.enqueue({200, "via proxy"});
    const Outcome outcome = exchange({"GET", QUrl(QStringLiteral("http://speech.example.com/x?a=1")), {}, nullptr});
    // Removed before the first ASSERT, which could leave the test early and let the proxy setting
    // reach later tests.
    qunsetenv("http_proxy");
    ASSERT_TRUE(outcome.response.has_value()) << int(outcome.failure);
    EXPECT_EQ(outcome.body, "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1);
    // A proxy is sent the full URL as target, not just the path, because it has to learn which
    // host is meant.
    EXPECT_EQ(proxy.requests()[0].target, "http://speech.example.com/x?a=1");
}

// The peer is verified against the trusted authorities: a server whose
// certificate no trusted authority signed never sees the request.
TEST(HttpExchangeTest, AnUntrustedServerIsRefusedBeforeTheRequest)
{
    FakeHttpPeer peer(FakeHttpPeer::Tls);
    HttpExchange::setTrustedAuthoritiesForTesting({}); // the system's store alone
    const Outcome outcome = exchange(get(peer, "/x", "POST"));
    // The authorities are set for the whole process, so the test's own one is put back before
    // anything is checked; other tests here talk TLS to the same kind of peer.
    TestCertificateAuthority::shared().trustForThisProcess();
    EXPECT_EQ(outcome.failure, Failure::connection);
    EXPECT_TRUE(peer.requests().isEmpty());
}
