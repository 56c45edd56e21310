// Answers a server shapes against us, written byte for byte by a scripted
// loopback peer: every one ends bounded (head, trailers, chunk extensions),
// framed strictly, and fails as what it is with a text that says so.
#include "Foundation/HttpExchange.h"
#include "support/AsyncTest.h"
#include "support/FakeHttpPeer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>

#include <optional>

namespace {

using Failure = HttpExchange::Failure;

// Holds a finished exchange as plain values, so that tests can check failures without catching
// exceptions. Either the response or the error is set, but the body may hold bytes in both cases,
// since chunks can arrive before a failure.
struct Outcome {
    std::optional<HttpExchange::Response> response;
    std::optional<HttpExchange::Error> error;
    QByteArray body;
    Failure failure() const { return error ? error->failure : Failure::none; }
    QString detail() const { return error ? error->detail : QString(); }
};

// Sends one GET and waits for its end. The hook writes into the local outcome by reference, which
// holds because run() comes back, by return or by throw, before the outcome is returned.
Outcome exchange(const QByteArray &url, HttpExchange::Limits limits = {})
{
    Outcome outcome;
    HttpExchange::Hooks hooks;
    hooks.body = [&outcome](QByteArrayView chunk) {
        outcome.body.append(chunk);
        return true;
    };
    try {
        outcome.response =
            AsyncTest::run(HttpExchange::send({"GET", QUrl(QString::fromLatin1(url)), {}, nullptr}, limits, hooks));
    } catch (const HttpExchange::Error &error) {
        outcome.error = error;
    }
    return outcome;
}

// Resident memory of this process in KiB, or -1 if it cannot be read. A line such as "VmRSS:
// 5120 kB" loses its 6-character label and the padding, and its first word gives 5120.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Builds a valid answer with the body "ok" and a head of at least the given size. Padding goes in
// lines of 1009 bytes, so the head can overshoot by about one line: asking for 60 KiB (61440
// bytes) gives 61587, still below the cap of 65536.
QByteArray headOf(qint64 bytes)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    const QByteArray line = "X-Pad: " + QByteArray(1000, 'p') + "\r\n";
    while (head.size() < bytes)
        head += line;
    return head + "\r\nok";
}

// Trailers past the cap fail with this same text, as they share the head's allowance.
const QString headTooLarge = QStringLiteral("The answer's head is larger than 64 KiB");
const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

} // namespace

TEST(HttpExchangeBoundsTest, EveryAnswerShapeEndsAsWhatItIs)
{
    using Ending = FakeHttpPeer::Ending;
    // Larger than 64 KiB by itself, so the cap is passed whatever the head before it has used.
    QByteArray longTrailers;
    while (longTrailers.size() < 70 * 1024)
        longTrailers += "X-Trailer: " + QByteArray(100, 't') + "\r\n";
    // An empty detail matches whatever text the failure has, so those rows check only the kind of
    // failure. Chunk sizes are hexadecimal: in the strictly framed row, "A" announces the ten
    // bytes 0123456789.
    const struct {
        const char *name;
        QByteArray answer;
        QByteArray repeat;        // sent over and over after the answer
        int trickleIntervalMs;    // 0: all at once
        Ending ending;
        Failure failure;          // none: a whole answer
        QString detail;           // part of the failure's text
        QByteArray body;          // of a whole answer
    } cases[] = {
        // 1, 4: heads and trailers count against one cap of 64 KiB.
        {"a head of 204 KiB", headOf(204 * 1024), {}, 0, Ending::close, Failure::tooLarge, headTooLarge, {}},
        {"a head of 526 KiB", headOf(526 * 1024), {}, 0, Ending::close, Failure::tooLarge, headTooLarge, {}},
        {"a header line of 1 MiB", "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(1024 * 1024, 'l') + "\r\n\r\n", {}, 0,
         Ending::close, Failure::tooLarge, headTooLarge, {}},
        {"a head just under the cap", headOf(60 * 1024), {}, 0, Ending::close, Failure::none, {}, "ok"},
        {"70 KiB of trailers", chunkedHead + "2\r\nok\r\n0\r\n" + longTrailers + "\r\n", {}, 0, Ending::close,
         Failure::tooLarge, headTooLarge, {}},
        {"trailers that never end", chunkedHead + "2\r\nok\r\n0\r\n", "X-T: " + QByteArray(58, 't') + "\r\n", 0,
         Ending::close, Failure::tooLarge, headTooLarge, {}},
        {"a trailer under the cap", chunkedHead + "2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n", {}, 0, Ending::close, Failure::none,
         {}, "ok"},
        // 2: any byte is progress; the caps end what never completes.
        {"a chunk extension that never ends", chunkedHead + "5;x=", "yyyyyyyy", 0, Ending::close, Failure::tooLarge,
         QStringLiteral("chunk extensions are larger than 64 KiB"), {}},
        {"a head trickled at a byte per 200 ms", "HTTP/1.0 200 OK\r\n\r\nok", {}, 200, Ending::close,
         Failure::none, {}, "ok"},
        // 3: HTTP/1.0 and 1.1 only, and strict chunk-size lines.
        {"HTTP/2 status line", "HTTP/2 200\r\nContent-Length: 2\r\n\r\nok", {}, 0, Ending::close, Failure::malformed,
         QStringLiteral("not HTTP"), {}},
        {"HTTP/2.0 status line", "HTTP/2.0 200 OK\r\nContent-Length: 2\r\n\r\nok", {}, 0, Ending::close,
         Failure::malformed, QStringLiteral("not HTTP"), {}},
        {"a status code of four digits", "HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok", {}, 0, Ending::close,
         Failure::malformed, QStringLiteral("not HTTP"), {}},
        {"a NUL after the chunk size", chunkedHead + QByteArray("5\0\r\nhello\r\n0\r\n\r\n", 17), {}, 0, Ending::close,
         Failure::malformed, QStringLiteral("not HTTP"), {}},
        {"a bare LF after the chunk size", chunkedHead + "5\nhello\r\n0\r\n\r\n", {}, 0, Ending::close, Failure::malformed,
         QStringLiteral("not HTTP"), {}},
        {"a bare LF after the chunk data", chunkedHead + "5\r\nhello\n0\r\n\r\n", {}, 0, Ending::close,
         Failure::malformed, QStringLiteral("not HTTP"), {}},
        {"chunked framed strictly", chunkedHead + "5 ;a=\"b\"\r\nhello\r\nA\r\n0123456789\r\n0\r\n\r\n", {}, 0,
         Ending::close, Failure::none, {}, "hello0123456789"},
        // 4: a cut is a cut.
        {"half a head, then the end", "HTTP/1.1 200 OK\r\nContent-Le", {}, 0, Ending::close, Failure::closed, {}, {}},
        {"half a status line, then the end", "HTTP/1.1 20", {}, 0, Ending::close, Failure::closed, {}, {}},
    };
    // The same table runs over both transports, since framing and caps must not depend on how the
    // bytes arrive.
    for (const FakeHttpPeer::Mode mode : {FakeHttpPeer::Plain, FakeHttpPeer::Tls}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == FakeHttpPeer::Tls ? " (TLS)" : " (plain)"));
            // A new peer for each row keeps a reply or connection left from a broken exchange out
            // of the next one.
            FakeHttpPeer peer(mode);
            FakeHttpPeer::Reply reply;
            reply.raw = c.answer;
            reply.repeat = c.repeat;
            reply.trickle = c.trickleIntervalMs > 0;
            reply.trickleIntervalMs = c.trickleIntervalMs;
            reply.ending = c.ending;
            peer.enqueue(reply);
            // At 200 ms a byte, the 17 bytes of the trickled status line take about 3.4 s, more
            // than twice the 1.5 s stall limit. The row therefore passes only if single bytes
            // reset the stall timer.
            HttpExchange::Limits limits;
            // A line of the trickled head takes longer than this; its bytes do not.
            limits.stallTimeoutMs = c.trickleIntervalMs > 0 ? 1'500 : 5'000;
            // Far longer than these rows need, so the endless ones have to end at a size cap and
            // not by running out of time.
            limits.overallTimeoutMs = 60'000;
            const Outcome outcome = exchange(peer.baseUrl("/x"), limits);
            EXPECT_EQ(outcome.failure(), c.failure) << outcome.detail().toStdString();
            EXPECT_TRUE(outcome.detail().contains(c.detail)) << outcome.detail().toStdString();
            // Hitting a cap has to be reported as a size limit, not as a lack of memory.
            EXPECT_FALSE(outcome.detail().contains(QLatin1String("memory"), Qt::CaseInsensitive));
            if (c.failure == Failure::none) {
                EXPECT_EQ(outcome.body, c.body);
            } else {
                // The body is not compared here, because "ok" may have been delivered before the
                // trailers went wrong.
                EXPECT_FALSE(outcome.response.has_value());
            }
        }
    }
}

// Megabytes of trailer cost neither memory nor time: the exchange ends at
// the head's cap (not at the overall time, which would fail as timedOut).
TEST(HttpExchangeBoundsTest, EndlessTrailersEndAtTheCapWithoutGrowingMemory)
{
    FakeHttpPeer peer;
    FakeHttpPeer::Reply reply;
    // The body and its closing zero chunk are complete at this point; what repeats afterwards is
    // trailer lines only.
    reply.raw = chunkedHead + "2\r\nok\r\n0\r\n";
    // Each line is 1026 bytes, so 64 of them already exceed 64 KiB.
    reply.repeat = "X-Trailer: " + QByteArray(1013, 't') + "\r\n";
    peer.enqueue(reply);
    HttpExchange::Limits limits;
    limits.overallTimeoutMs = 20'000;
    // Measured after the peer is set up, so its own setup does not count as growth.
    const qint64 before = residentKiB();
    const Outcome outcome = exchange(peer.baseUrl("/x"), limits);
    const qint64 grown = residentKiB() - before;
    EXPECT_EQ(outcome.failure(), Failure::tooLarge) << outcome.detail().toStdString();
    EXPECT_EQ(outcome.detail(), headTooLarge);
    EXPECT_LT(grown, 24 * 1024) << "resident memory grew by " << grown << " KiB";
    // What the peer got out before the end: the cap and what the sockets held.
    EXPECT_LT(peer.answerBytesWritten(), 32LL * 1024 * 1024);
}

// 5: an error answer past the cap keeps its status and its first bytes; a
// success past it is still refused at once.
TEST(HttpExchangeBoundsTest, AnErrorAnswerPastTheCapKeepsItsStatusAndFirstBytes)
{
    HttpExchange::Limits limits;
    limits.maxAnswerBytes = 64 * 1024;
    // The error code comes first and the padding after it, so the code lies within the 64 KiB that
    // are kept.
    const QByteArray denied = "<Error><Code>AccessDenied</Code></Error>" + QByteArray(8 * 1024 * 1024, ' ');
    // With a length, the excess is known from the head; a chunked answer has no total length in
    // its head. Both have to end the same way.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with a length");
        FakeHttpPeer peer;
        FakeHttpPeer::Reply reply;
        // The whole text goes out as one chunk, with its size in hexadecimal as the framing
        // requires.
        if (chunked)
            reply.raw = "HTTP/1.1 403 Forbidden\r\nTransfer-Encoding: chunked\r\n\r\n"
                        + QByteArray::number(denied.size(), 16) + "\r\n" + denied + "\r\n0\r\n\r\n";
        else
            reply = {403, denied};
        peer.enqueue(reply);
        const Outcome outcome = exchange(peer.baseUrl("/o"), limits);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.failure(), Failure::tooLarge);
        // The status travels inside the error, because a thrown exchange leaves the response
        // unset.
        ASSERT_TRUE(outcome.error->answer.has_value());
        EXPECT_EQ(outcome.error->answer->status, 403);
        // The hook gets exactly the first 65536 bytes, not a partial count that depends on how the
        // reads fell.
        EXPECT_EQ(outcome.body, denied.left(64 * 1024));
    }

    FakeHttpPeer peer;
    // Declares 8 MiB but has no body to send, so tooLarge can only come from the declared length.
    // Waiting for the data would end in a timeout instead.
    FakeHttpPeer::Reply success{200, {}};
    success.declaredLength = 8 * 1024 * 1024;
    success.stall = true;
    peer.enqueue(success);
    const Outcome outcome = exchange(peer.baseUrl("/o"), limits);
    EXPECT_EQ(outcome.failure(), Failure::tooLarge);
    EXPECT_TRUE(outcome.body.isEmpty());
}

// 4: a proxy that cannot be reached is named by address, never with the
// password its setting carries.
TEST(HttpExchangeBoundsTest, ADeadProxyIsNamedWithoutItsPassword)
{
    // Listening on port 0 makes the system pick a free port, and leaving the scope closes it
    // again. Connections to that port are then refused quickly.
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        deadPort = probe.serverPort();
    }
    const QByteArray address = "127.0.0.1:" + QByteArray::number(deadPort);
    for (const char *variable : {"http_proxy", "https_proxy"}) {
        SCOPED_TRACE(variable);
        qputenv(variable, "http://kadrel:s3cr3t-word@" + address);
        // Each variable applies to its own scheme, so the request has to use the matching one to
        // go through the proxy.
        const QByteArray scheme = QByteArray(variable) == "http_proxy" ? "http" : "https";
        const Outcome outcome = exchange(scheme + "://speech.example.com/x");
        // The environment belongs to the whole process, so the variable is removed before the
        // checks and cannot affect later exchanges.
        qunsetenv(variable);
        EXPECT_EQ(outcome.failure(), Failure::connection);
        EXPECT_TRUE(outcome.detail().startsWith(QStringLiteral("Could not reach the proxy ") + QString::fromLatin1(address)))
            << outcome.detail().toStdString();
        EXPECT_FALSE(outcome.detail().contains(QLatin1String("s3cr3t"))) << outcome.detail().toStdString();
    }

    // A host "no_proxy" lists goes straight to the server.
    FakeHttpPeer peer;
    peer.enqueue({200, "direct"});
    qputenv("http_proxy", "http://" + address);
    qputenv("no_proxy", "example.com, 127.0.0.0/8");
    const Outcome direct = exchange(peer.baseUrl("/x"));
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
    EXPECT_EQ(direct.body, "direct") << direct.detail().toStdString();
}
