#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "support/TestCertificateAuthority.h"

// A loopback HTTP/1.1 peer that records every request (method, target, headers
// in arrival order, body size and digest; bodies up to 1 MiB are kept) and
// answers from a responder when one is set, else from a queue of canned
// responses (200 with no body when empty). Large bodies are hashed as they
// arrive, never held.
//
// `FakeHttpPeer(FakeHttpPeer::Tls)` speaks HTTPS with a certificate of the
// test authority for 127.0.0.1/localhost and makes this process trust that
// authority, so clients using the system trust store connect as they would to a
// real server: use "https://127.0.0.1:<port>" or "https://localhost:<port>".
class FakeHttpPeer : public QObject
{
public:
    struct Recorded {
        QByteArray method;
        QByteArray target;
        QList<std::pair<QByteArray, QByteArray>> headers;
        qint64 bodySize = 0;
        QByteArray bodySha256Hex;
        QByteArray body;

        QByteArray header(const QByteArray &name) const
        {
            for (const auto &[n, v] : headers)
                if (n.compare(name, Qt::CaseInsensitive) == 0)
                    return v;
            return {};
        }
        bool hasHeader(const QByteArray &name) const
        {
            for (const auto &entry : headers)
                if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        }
    };
    enum class Ending {
        close,          // an orderly close (with TLS, after a close notify)
        reset,          // a TCP reset
        noCloseNotify,  // TLS: the TCP connection ends without a close notify
    };
    struct Reply {
        int status = 200;
        QByteArray body = {};
        QList<std::pair<QByteArray, QByteArray>> headers = {};
        // Misbehaviour on purpose: announce another Content-Length than the
        // body has (a cut-off answer when larger), send only the head and hold
        // the connection open without ever finishing (a stalled server), or
        // close the connection without answering at all.
        std::optional<qint64> declaredLength = std::nullopt;
        bool stall = false;
        bool closeWithoutAnswer = false;
        // Sent exactly as given in place of a composed answer (bytes that are not
        // HTTP, a head cut short; empty: silence), then the connection is closed,
        // or held open without another byte with `stall`.
        std::optional<QByteArray> raw = std::nullopt;
        // The answer goes out a byte at a time, each on its own,
        // `trickleIntervalMs` apart.
        bool trickle = false;
        int trickleIntervalMs = 1;
        // After `raw`, these bytes again and again as the connection drains,
        // until the client closes it (a trailer or a chunk extension that
        // never ends).
        QByteArray repeat = {};
        // How the connection ends after the answer (not with `stall`).
        Ending ending = Ending::close;
    };
    using Responder = std::function<Reply(const Recorded &)>;
    enum Mode { Plain, Tls };

    explicit FakeHttpPeer(Mode mode = Plain)
    {
        if (mode == Tls) {
            const auto &authority = TestCertificateAuthority::shared();
            authority.trustForThisProcess();
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(authority.serverConfiguration());
            m_server = std::move(server);
            m_tls = true;
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        m_server->listen(QHostAddress::LocalHost, 0);
        const auto drain = [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                accept(socket);
        };
        // A TLS server offers a connection only once its handshake is done.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, drain);
        if (!m_tls)
            QObject::connect(m_server.get(), &QTcpServer::newConnection, this, drain);
    }

    quint16 port() const { return m_server->serverPort(); }
    bool isTls() const { return m_tls; }
    // "http(s)://127.0.0.1:<port>" followed by `path`.
    QByteArray baseUrl(const QByteArray &path = {}) const
    {
        return (m_tls ? QByteArray("https") : QByteArray("http")) + "://127.0.0.1:" + QByteArray::number(port()) + path;
    }
    void enqueue(Reply reply) { m_replies.push_back(std::move(reply)); }
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // Every request is met by the connection closing before any answer.
    void hangUpOnEveryRequest()
    {
        setResponder([](const Recorded &) {
            Reply reply;
            reply.closeWithoutAnswer = true;
            return reply;
        });
    }
    const QList<Recorded> &requests() const { return m_requests; }
    // Connections the peer still holds open (stalled answers included).
    int openConnections() const { return m_open; }
    // Bytes of request bodies received so far, on every connection, counted
    // as they arrive (a request still coming in included).
    qint64 bodyBytesReceived() const { return m_bodyBytes; }
    // Connections closed, by either side.
    int closedConnections() const { return m_closed; }
    // Bytes of answers handed to the sockets so far.
    qint64 answerBytesWritten() const { return m_answerBytes; }

private:
    struct Connection {
        QByteArray head;
        bool inBody = false;
        bool chunked = false;
        QByteArray framing; // of a chunked body, not yet taken apart
        qint64 remaining = 0;
        Recorded recorded;
        std::unique_ptr<QCryptographicHash> hash;
    };

    void accept(QTcpSocket *socket)
    {
        auto state = std::make_shared<Connection>();
        ++m_open;
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --m_open;
            ++m_closed;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, state] { onData(socket, *state); });
    }

    void onData(QTcpSocket *socket, Connection &c)
    {
        if (!c.inBody) {
            c.head += socket->readAll();
            const qsizetype end = c.head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray rest = c.head.mid(end + 4);
            const QList<QByteArray> lines = c.head.left(end).split('\n');
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            c.recorded.method = requestLine.value(0);
            c.recorded.target = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    c.recorded.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            }
            c.remaining = c.recorded.header("Content-Length").toLongLong();
            c.chunked = c.recorded.header("Transfer-Encoding").compare("chunked", Qt::CaseInsensitive) == 0;
            c.hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
            c.inBody = true;
            if (c.chunked)
                c.framing = rest;
            else
                consume(c, rest);
        } else if (c.chunked) {
            c.framing += socket->readAll();
        } else {
            consume(c, socket->readAll());
        }
        if (c.chunked ? dechunk(c) : c.remaining <= 0)
            respond(socket, c);
    }

    // Takes whole chunks out of what arrived; true once the last one is in.
    bool dechunk(Connection &c)
    {
        while (true) {
            if (c.remaining > 0) {
                const QByteArray data = c.framing.left(c.remaining);
                c.framing.remove(0, data.size());
                consume(c, data);
                if (c.remaining > 0)
                    return false;
                c.remaining = -2; // the CRLF after the data
            }
            if (c.remaining == -2) {
                if (c.framing.size() < 2)
                    return false;
                c.framing.remove(0, 2);
                c.remaining = 0;
            }
            const qsizetype end = c.framing.indexOf("\r\n");
            if (end < 0)
                return false;
            const qint64 size = c.framing.left(end).split(';').first().trimmed().toLongLong(nullptr, 16);
            c.framing.remove(0, end + 2);
            if (size == 0)
                return c.framing.contains("\r\n"); // no trailers are sent to us
            c.remaining = size;
        }
    }

    void consume(Connection &c, const QByteArray &bytes)
    {
        c.hash->addData(bytes);
        c.recorded.bodySize += bytes.size();
        m_bodyBytes += bytes.size();
        if (c.recorded.body.size() + bytes.size() <= 1024 * 1024)
            c.recorded.body += bytes;
        c.remaining -= bytes.size();
    }

    void respond(QTcpSocket *socket, Connection &c)
    {
        if (c.recorded.bodySize > 1024 * 1024)
            c.recorded.body.clear();
        c.recorded.bodySha256Hex = c.hash->result().toHex();
        m_requests.append(c.recorded);
        Reply reply;
        if (m_responder) {
            reply = m_responder(c.recorded);
        } else if (!m_replies.empty()) {
            reply = m_replies.front();
            m_replies.pop_front();
        }
        c = Connection{};
        if (reply.closeWithoutAnswer) {
            socket->disconnectFromHost();
            return;
        }
        if (reply.raw) {
            answer(socket, *reply.raw, reply);
            return;
        }
        const qint64 length = reply.declaredLength.value_or(reply.body.size());
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nContent-Length: "
                         + QByteArray::number(length) + "\r\nConnection: close\r\n";
        for (const auto &[n, v] : reply.headers)
            out += n + ": " + v + "\r\n";
        out += "\r\n";
        if (reply.stall) {
            socket->write(out); // and nothing more, ever
            return;
        }
        answer(socket, out + reply.body, reply);
    }

    void answer(QTcpSocket *socket, QByteArray bytes, const Reply &reply)
    {
        m_answerBytes += bytes.size();
        if (!reply.repeat.isEmpty()) {
            socket->write(bytes);
            QByteArray batch;
            while (batch.size() < 64 * 1024)
                batch += reply.repeat;
            // What waits to go out, encrypted or not: a TLS socket encrypts
            // at once, and its plain buffer alone would never fill.
            auto *tls = qobject_cast<QSslSocket *>(socket);
            const auto waiting = [socket, tls] { return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
            const auto more = [this, socket, batch, waiting] {
                while (socket->state() == QAbstractSocket::ConnectedState && waiting() < 256 * 1024) {
                    socket->write(batch);
                    m_answerBytes += batch.size();
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            if (tls)
                QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, more);
            more();
            return;
        }
        if (!reply.trickle) {
            socket->write(bytes);
            socket->flush();
            if (!reply.stall)
                end(socket, reply.ending);
            return;
        }
        // One byte now, the rest on later turns of the event loop.
        QPointer<QTcpSocket> alive(socket);
        auto step = std::make_shared<std::function<void(QByteArray)>>();
        *step = [alive, reply, step, this](QByteArray rest) {
            if (!alive || rest.isEmpty()) {
                if (alive && !reply.stall)
                    end(alive, reply.ending);
                QTimer::singleShot(0, [step] { *step = nullptr; }); // breaks the cycle, later
                return;
            }
            alive->write(rest.left(1));
            alive->flush();
            // A millisecond apart, so the client reads each byte on its own
            // (a chain of zero timers would keep its socket from being read).
            QTimer::singleShot(reply.trickleIntervalMs, alive, [step, rest = rest.mid(1)] {
                if (*step)
                    (*step)(rest);
            });
        };
        (*step)(std::move(bytes));
    }

    static void end(QTcpSocket *socket, Ending ending)
    {
        const auto descriptor = int(socket->socketDescriptor());
        switch (ending) {
        case Ending::close:
            socket->disconnectFromHost();
            return;
        case Ending::reset: {
            const linger now{1, 0};
            ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            socket->abort();
            return;
        }
        case Ending::noCloseNotify:
            ::shutdown(descriptor, SHUT_RDWR);
            socket->abort();
            return;
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    int m_open = 0;
    int m_closed = 0;
    qint64 m_bodyBytes = 0;
    qint64 m_answerBytes = 0;
    Responder m_responder;
    std::deque<Reply> m_replies;
    QList<Recorded> m_requests;
};
