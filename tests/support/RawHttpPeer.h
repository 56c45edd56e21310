#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback peer that answers every request with the same raw bytes and then
// either closes the connection or keeps it open without another byte: the
// misbehaving servers (a reply cut short, a stall) a well-formed peer cannot play.
class RawHttpPeer : public QObject
{
public:
    enum class After { close, stall };

    RawHttpPeer(QByteArray answer, After after) : m_answer(std::move(answer)), m_after(after)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                auto head = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
                    *head += socket->readAll();
                    if (!head->contains("\r\n\r\n") || head->isNull())
                        return;
                    ++m_requestCount;
                    socket->write(m_answer);
                    socket->flush();
                    *head = QByteArray();
                    if (m_after == After::close)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    ~RawHttpPeer() override
    {
        for (const auto &socket : m_sockets)
            if (socket)
                socket->abort();
    }

    quint16 port() const { return m_server.serverPort(); }
    int requestCount() const { return m_requestCount; }

private:
    QByteArray m_answer;
    After m_after;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_requestCount = 0;
};
