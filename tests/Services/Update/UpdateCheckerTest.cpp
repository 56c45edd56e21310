/*
 * Drives UpdateChecker::fetch over real loopback sockets and checks how each kind of answer or
 * transport failure is reported. A test starts a peer, builds a URL from its port and passes it to
 * the fetch helper, which folds the returned outcome and the thrown error into one variant for the
 * test to inspect. The peer has to be alive and listening before the fetch begins and must outlive
 * it. The last test needs no network and checks the texts an error gives for logs and for people.
 */
#include "Services/Update/UpdateChecker.h"
#include "Services/Update/UpdateCheckError.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpPeer.h"

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <variant>

namespace {

using namespace std::chrono_literals;
using E = UpdateCheckError;

// A loopback HTTPS peer that answers every request with fixed raw bytes once
// the request head is in, then closes the line: for answers FakeHttpPeer does
// not give (a body without a length).
class RawTlsPeer : public QObject
{
public:
    // Port 0 lets the system pick a free port, so parallel runs do not collide; port() gives the
    // number chosen. The authority is registered for the process before listening, since the
    // client must accept the peer's certificate for the handshake to finish.
    explicit RawTlsPeer(QByteArray raw) : m_raw(std::move(raw))
    {
        const auto &authority = TestCertificateAuthority::shared();
        authority.trustForThisProcess();
        m_server.setSslConfiguration(authority.serverConfiguration());
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            // One signal can stand for several waiting connections, so the queue is drained until
            // it yields null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write(m_raw);
                    // write() only queues the bytes. disconnectFromHost() sends what is queued
                    // before closing, and that close is what marks the end of a body without a
                    // length.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QByteArray m_raw;
    QSslServer m_server;
};

// The extra text lands between the downloads array and the closing brace, so it has to start with
// a comma, as in ,"critical":"yes". An empty extra leaves a complete manifest with build 200.
std::string manifestText(const std::string &extra = {})
{
    return R"({"schema":3,"platform":"linux","version":"2.0","build":200,"publishedAt":"2026-01-02T03:04:05Z",)"
           R"("downloads":[{"kind":"github","url":"https://github.com/kadrel-app/kadrel/k.tar.gz"}])"
           + extra + "}";
}

// Trailing spaces are legal JSON whitespace, so the body reaches an exact size and still parses as
// the same manifest. The size must not be below the text's length, because nothing here shortens
// the text.
QByteArray padded(const std::string &text, qsizetype size)
{
    QByteArray body = QByteArray::fromStdString(text);
    body.append(QByteArray(size - body.size(), ' '));
    return body;
}

using Result = std::variant<UpdateFetchOutcome, E>;

// Only UpdateCheckError becomes a value; an exception of another type leaves the helper and fails
// the calling test.
Result fetch(const QUrl &url, std::chrono::milliseconds timeout = 4000ms)
{
    UpdateChecker checker;
    try {
        return AsyncTest::run(checker.fetch(url, timeout));
    } catch (const E &error) {
        return error;
    }
}

QUrl local(quint16 port)
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/feed/manifest.json").arg(port));
}

Result answer(int status, const QByteArray &body)
{
    FakeHttpPeer peer(FakeHttpPeer::Tls);
    peer.enqueue({status, body, {}});
    const Result result = fetch(local(peer.port()));
    // A repeated request would make this count 2. EXPECT is used because ASSERT returns without a
    // value, which does not compile in a function returning Result; the check below therefore
    // guards first() against an empty list.
    EXPECT_EQ(peer.requests().size(), 1);
    if (!peer.requests().isEmpty()) {
        EXPECT_EQ(peer.requests().first().method, QByteArray("GET"));
        EXPECT_EQ(peer.requests().first().target, QByteArray("/feed/manifest.json"));
        EXPECT_FALSE(peer.requests().first().hasHeader("Cookie"));
    }
    return result;
}

} // namespace

TEST(UpdateChecker, AnswersOfTheFeed)
{
    // Version and downloads have the wrong types on purpose: expecting unsupportedSchema(4) rather
    // than invalidPayload pins that the schema number is judged before the rest.
    const std::string schemaFourGarbage = R"({"schema":4,"version":12,"downloads":"none"})";
    // An empty optional means fetch must return an outcome instead of throwing. The two padded
    // cases straddle the limit: 262,144 bytes pass, one more is payloadTooLarge.
    const std::vector<std::tuple<const char *, int, QByteArray, std::optional<E>>> cases = {
        {"404 with a body", 404, "<html>not here</html>", std::nullopt},
        {"204", 204, "", E::httpStatus(204)},
        {"500", 500, "oops", E::httpStatus(500)},
        {"exactly 262,144 bytes", 200, padded(manifestText(), 262144), std::nullopt},
        {"262,145 bytes", 200, padded(manifestText(), 262145), E(E::Kind::payloadTooLarge)},
        {"schema 4 with an unreadable rest", 200, QByteArray::fromStdString(schemaFourGarbage), E::unsupportedSchema(4)},
        {"schema as text", 200, R"({"schema":"3"})", E(E::Kind::invalidPayload)},
        {"not JSON", 200, "<xml/>", E(E::Kind::invalidPayload)},
        {"member of the wrong type", 200, QByteArray::fromStdString(manifestText(R"(,"critical":"yes")")),
         E(E::Kind::invalidPayload)},
        {"another platform", 200,
         QByteArray::fromStdString(R"({"schema":3,"platform":"macos","version":"2","build":2,"publishedAt":"x",)"
                                   R"("downloads":[{"kind":"github","url":"https://github.com/x"}]})"),
         E::platformMismatch(QStringLiteral("macos"))},
        {"build 0", 200,
         QByteArray::fromStdString(R"({"schema":3,"version":"2","build":0,"publishedAt":"x",)"
                                   R"("downloads":[{"kind":"github","url":"https://github.com/x"}]})"),
         E(E::Kind::invalidPayload)},
        {"only untrusted downloads", 200,
         QByteArray::fromStdString(R"({"schema":3,"version":"2","build":2,"publishedAt":"x",)"
                                   R"("downloads":[{"kind":"cdn","url":"https://evil.example/x"}]})"),
         E(E::Kind::noDownloads)},
    };
    for (const auto &[name, status, body, error] : cases) {
        SCOPED_TRACE(name);
        const Result result = answer(status, body);
        if (error) {
            ASSERT_TRUE(std::holds_alternative<E>(result));
            EXPECT_EQ(std::get<E>(result), *error);
        } else {
            ASSERT_TRUE(std::holds_alternative<UpdateFetchOutcome>(result));
            const UpdateFetchOutcome &outcome = std::get<UpdateFetchOutcome>(result);
            // Checked in both directions: a 404 must count as not published, and a 200 with a
            // manifest must not.
            EXPECT_EQ(outcome.isNotPublished(), status == 404);
            if (outcome.manifest) {
                EXPECT_EQ(outcome.manifest->build, 200);
            }
        }
    }
}

TEST(UpdateChecker, ABodyWithoutALengthIsCutOffAtTheLimitWhileItArrives)
{
    // No Content-Length: the body ends when the line closes, so only the running count can stop it.
    QByteArray raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    // The text starts with a valid manifest and runs to 4,456,449 bytes, 4 MiB past the first size
    // that is refused, so size alone is the reason for the error.
    raw += padded(manifestText(), 262145 + 4 * 1024 * 1024);
    RawTlsPeer peer(raw);
    const Result result = fetch(local(peer.port()));
    ASSERT_TRUE(std::holds_alternative<E>(result));
    EXPECT_EQ(std::get<E>(result), E(E::Kind::payloadTooLarge));
}

TEST(UpdateChecker, TransportFailures)
{
    // A peer that sends the head of its answer and then nothing: the request's own time-out.
    FakeHttpPeer stalled(FakeHttpPeer::Tls);
    stalled.setResponder([](const FakeHttpPeer::Recorded &) {
        FakeHttpPeer::Reply reply{200, "{}"};
        reply.stall = true;
        return reply;
    });
    Result result = fetch(local(stalled.port()), 300ms);
    ASSERT_TRUE(std::holds_alternative<E>(result));
    EXPECT_EQ(std::get<E>(result), E(E::Kind::timeout));

    // A refused connection.
    quint16 closedPort = 0;
    {
        // Binding and then destroying a server yields a port number that was just free, with
        // nothing left listening on it.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        closedPort = server.serverPort();
    }
    result = fetch(local(closedPort));
    ASSERT_TRUE(std::holds_alternative<E>(result));
    EXPECT_EQ(std::get<E>(result), E(E::Kind::network));

    // A peer that does not speak TLS never completes the handshake, and a
    // plain http address is not fetched at all: no answer is ever read.
    FakeHttpPeer plain;
    // This reply is ready for any request that gets through, so the empty request list at the end
    // shows that neither attempt delivered one.
    plain.enqueue({200, "{}", {}});
    // The peer accepts the connection, so the failure shows as a timeout rather than as a network
    // error; 300 ms keeps that wait short.
    result = fetch(local(plain.port()), 300ms);
    ASSERT_TRUE(std::holds_alternative<E>(result));
    EXPECT_EQ(std::get<E>(result), E(E::Kind::timeout));
    result = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/m.json").arg(plain.port())));
    ASSERT_TRUE(std::holds_alternative<E>(result));
    EXPECT_EQ(std::get<E>(result), E(E::Kind::network));
    EXPECT_TRUE(plain.requests().isEmpty());
}

TEST(UpdateCheckError, LogTokensAndDescriptions)
{
    // Tokens are coarser than descriptions: payloadTooLarge and invalidPayload both log "parse",
    // and unsupportedSchema(4) drops its number, while httpStatus(500) keeps it as "http-500".
    // notConfigured has an empty token.
    const std::vector<std::tuple<E, const char *, const char *>> cases = {
        {E::httpStatus(500), "http-500", "httpStatus(500)"},
        {E::unsupportedSchema(4), "schema", "unsupportedSchema(4)"},
        {E::platformMismatch(QStringLiteral("macos")), "platform-mismatch", "platformMismatch(\"macos\")"},
        {E(E::Kind::notConfigured), "", "notConfigured"},
        {E(E::Kind::timeout), "timeout", "timeout"},
        {E(E::Kind::network), "network", "network"},
        {E(E::Kind::payloadTooLarge), "parse", "payloadTooLarge"},
        {E(E::Kind::invalidPayload), "parse", "invalidPayload"},
        {E(E::Kind::noDownloads), "invalid-manifest", "noDownloads"},
    };
    for (const auto &[error, token, description] : cases) {
        EXPECT_EQ(error.logToken(), QString::fromLatin1(token)) << description;
        EXPECT_EQ(error.plainDescription(), QString::fromLatin1(description));
        // Just the presence of a text is required, so its wording can change or be translated
        // without breaking the test.
        EXPECT_FALSE(error.localizedReason().isEmpty()) << description;
    }
}
