#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <memory>
#include <utility>

// A loopback HTTP/1.1 peer that records every request (method, target, headers
// in arrival order, body size and digest; bodies up to 1 MiB are kept) and
// answers from a queue of canned responses (200 with no body when empty).
// Large bodies are hashed as they arrive, never held.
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
    };

    FakeHttpPeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    void enqueue(Reply reply) { m_replies.push_back(std::move(reply)); }
    const QList<Recorded> &requests() const { return m_requests; }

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
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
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
        const Reply reply = m_replies.empty() ? Reply{} : m_replies.front();
        if (!m_replies.empty())
            m_replies.pop_front();
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nContent-Length: "
                         + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n";
        for (const auto &[n, v] : reply.headers)
            out += n + ": " + v + "\r\n";
        out += "\r\n" + reply.body;
        socket->write(out);
        socket->disconnectFromHost();
        c = Connection{};
    }

    QTcpServer m_server;
    std::deque<Reply> m_replies;
    QList<Recorded> m_requests;
};
