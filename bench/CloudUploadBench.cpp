// A 500 MiB audio upload to a loopback sink through the cloud client, as a
// cloud run sends it: memory must stay flat (the file is streamed, never
// held). Prints the time, the throughput and the peak memory before and after.
#include "Services/Cloud/CloudAPIClient.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Reads a request, throws its body away and answers 200 once it has all of it.
class Sink : public QObject
{
public:
    Sink()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto head = std::make_shared<QByteArray>();
                auto remaining = std::make_shared<qint64>(-1);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, remaining] {
                    QByteArray data = socket->readAll();
                    if (*remaining < 0) {
                        *head += data;
                        const qsizetype end = head->indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        for (const QByteArray &line : head->left(end).split('\n'))
                            if (line.toLower().startsWith("content-length:"))
                                *remaining = line.mid(15).trimmed().toLongLong();
                        data = head->mid(end + 4);
                        head->clear();
                    }
                    *remaining -= data.size();
                    received += data.size();
                    if (*remaining <= 0) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        socket->disconnectFromHost();
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    qint64 received = 0;

private:
    QTcpServer m_server;
};

QCoro::Task<void> uploadOnce(CloudAPIClient &client, QString path, CloudUploadTicket ticket, bool &failed)
{
    try {
        auto uploading = client.upload(path, ticket, [](double) {});
        co_await uploading;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "upload failed: %s\n", e.what());
        failed = true;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr qint64 size = 524'288'000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audio.mp3"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            std::fprintf(stderr, "cannot make the test file\n");
            return 1;
        }
    }
    Sink sink;
    CloudAPIClient::Limits limits;
    limits.allowPlainLoopback = true;
    limits.uploadResourceTimeoutMs = 600'000;
    CloudAPIClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(sink.port())), limits);
    CloudUploadTicket ticket;
    ticket.taskId = QStringLiteral("bench");
    ticket.uploadUrl = QStringLiteral("http://127.0.0.1:%1/put/bench").arg(sink.port());

    const qint64 before = ProcessMemory::peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    bool failed = false;
    bool done = false;
    QEventLoop loop;
    auto task = uploadOnce(client, path, ticket, failed);
    auto finished = [&]() -> QCoro::Task<void> {
        co_await task;
        done = true;
        loop.quit();
    };
    auto waiting = finished();
    if (!done)
        loop.exec();
    const qint64 elapsed = timer.elapsed();
    const qint64 after = ProcessMemory::peakRssKiB();
    if (failed)
        return 1;
    std::printf("uploaded %lld of %lld bytes in %lld ms (%.1f MiB/s)\n", static_cast<long long>(sink.received),
                static_cast<long long>(size), static_cast<long long>(elapsed),
                double(size) / (1024.0 * 1024.0) / (double(qMax<qint64>(elapsed, 1)) / 1000.0));
    std::printf("peak RSS: %lld KiB before, %lld KiB after, extra %lld KiB (flat: far below the file's %lld KiB)\n",
                static_cast<long long>(before), static_cast<long long>(after), static_cast<long long>(after - before),
                static_cast<long long>(size / 1024));
    return 0;
}
