#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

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
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Misbehaviour on purpose: announce another Content-Length than the
        // body has (a cut-off answer when larger), send only the head and hold
        // the connection open without ever finishing (a stalled server), or
        // close the connection without answering at all.
        std::optional<qint64> declaredLength;
        bool stall = false;
        bool closeWithoutAnswer = false;
        // Sent exactly as given in place of a composed answer (bytes that are not
        // HTTP, a head cut short; empty: silence), then the connection is closed,
        // or held open without another byte with `stall`.
        std::optional<QByteArray> raw;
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

private:
    struct Connection {
        QByteArray head;
        bool inBody = false;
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
            c.hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
            c.inBody = true;
            consume(c, rest);
        } else {
            consume(c, socket->readAll());
        }
        if (c.remaining <= 0)
            respond(socket, c);
    }

    void consume(Connection &c, const QByteArray &bytes)
    {
        c.hash->addData(bytes);
        c.recorded.bodySize += bytes.size();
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
            socket->write(*reply.raw);
            if (!reply.stall)
                socket->disconnectFromHost();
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
        socket->write(out + reply.body);
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    int m_open = 0;
    Responder m_responder;
    std::deque<Reply> m_replies;
    QList<Recorded> m_requests;
};
