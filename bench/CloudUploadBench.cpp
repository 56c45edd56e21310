// A 500 MiB audio upload to a loopback sink through the cloud client, as a
// cloud run sends it, then a 500 MiB answer read from a loopback source
// through the same transport (HttpExchange, the body handed on piece by
// piece), once with a length and once in chunks (taken apart by the
// transport's own strict reader): memory must stay flat every way (nothing is
// held whole). Prints the time, the throughput and the peak memory before and
// after each.
#include "Foundation/HttpExchange.h"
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

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Reads a request, throws its body away and answers 200 once it has all of
// it; a GET is answered with `answerBytes` of zeros, written as the socket
// drains.
class Sink : public QObject
{
public:
    // Port 0 lets the system pick a free one, which port() then reports. The sink lives on the
    // thread that made it, so it accepts and answers only while that thread's event loop runs, as
    // it does inside runToEnd.
    Sink()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Read in bounded pieces: what the sink buffers is not the client's memory.
                socket->setReadBufferSize(256 * 1024);
                // State of one connection, shared with its read handler. `head` gathers bytes
                // until the headers are complete; `remaining` is -1 until then, and afterwards
                // holds the body bytes still to come.
                auto head = std::make_shared<QByteArray>();
                auto remaining = std::make_shared<qint64>(-1);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, remaining] {
                    QByteArray data = socket->read(256 * 1024);
                    if (*remaining < 0) {
                        *head += data;
                        // The headers may arrive over several reads, so without the blank line the
                        // handler keeps what it has and waits for more.
                        const qsizetype end = head->indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        *remaining = 0;
                        // Splitting at the line feed leaves a carriage return on each line, which
                        // trimmed() removes together with the space after the colon. The 15
                        // skipped characters are the header's name and colon. A request without
                        // this header keeps 0 and is answered at once.
                        for (const QByteArray &line : head->left(end).split('\n'))
                            if (line.toLower().startsWith("content-length:"))
                                *remaining = line.mid(15).trimmed().toLongLong();
                        if (head->startsWith("GET ")) {
                            stream(socket, head->startsWith("GET /chunked"));
                            return;
                        }
                        // The read that completes the headers can already carry body bytes. With
                        // 200 bytes of headers and 1,000 of body in it, only the 1,000 are counted
                        // below. They must be copied out before `head` is cleared.
                        data = head->mid(end + 4);
                        head->clear();
                    }
                    *remaining -= data.size();
                    received += data.size();
                    if (*remaining <= 0) {
                        // disconnectFromHost() sends what is still queued before it closes, so the
                        // answer is not cut off.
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
    // Read when a GET arrives, so it must be set before the request is sent. While it is 0, a GET
    // gets an empty 200 answer.
    qint64 answerBytes = 0;

private:
    void stream(QTcpSocket *socket, bool chunked)
    {
        socket->write(chunked ? QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
                              : "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(answerBytes)
                                    + "\r\nConnection: close\r\n\r\n");
        // Shared because the lambda is copied into the connection: the direct call below and the
        // later signals must count down the same number.
        auto left = std::make_shared<qint64>(answerBytes);
        auto ended = std::make_shared<bool>(false);
        const auto more = [socket, left, chunked, ended] {
            static const QByteArray zeros(256 * 1024, '\0');
            // At most about 1 MiB (four pieces of 256 KiB) waits in the socket. The sink shares
            // the process with the client, so queueing the whole answer here would spoil the peak
            // memory being measured.
            while (*left > 0 && socket->bytesToWrite() < 4 * zeros.size()) {
                const qint64 piece = std::min<qint64>(*left, zeros.size());
                // A chunk is its length in hexadecimal, the data and a line end: a full piece of
                // 262,144 bytes is announced as 40000. The 500 MiB answer is exactly 2,000 such
                // pieces.
                if (chunked)
                    socket->write(QByteArray::number(piece, 16) + "\r\n");
                socket->write(zeros.constData(), piece);
                if (chunked)
                    socket->write("\r\n");
                *left -= piece;
            }
            // bytesWritten can fire several more times while the queue drains; `ended` keeps the
            // closing chunk from being sent twice.
            if (*left == 0 && chunked && !*ended) {
                *ended = true;
                socket->write("0\r\n\r\n");
            }
            if (*left == 0 && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer m_server;
};

// The path and ticket are taken by value so that they live in the coroutine's frame, while
// `client` and `failed` must outlive it. `failed` is only ever set to true here, so the caller has
// to pass it in as false.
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

QCoro::Task<void> downloadOnce(QUrl url, qint64 &received, bool &failed)
{
    HttpExchange::Limits limits;
    // 512 MiB, which is 536,870,912 bytes, leaves room above the 524,288,000 of the answer.
    limits.maxAnswerBytes = qint64(512) * 1024 * 1024;
    HttpExchange::Hooks hooks;
    // Each piece is counted and dropped. The count is added to what the caller passed in, so it
    // has to be zeroed before every download.
    hooks.body = [&received](QByteArrayView piece) {
        received += piece.size();
        return true;
    };
    try {
        auto exchanging = HttpExchange::send({"GET", url, {}}, limits, std::move(hooks));
        const HttpExchange::Response answer = co_await exchanging;
        failed = answer.status != 200;
    } catch (const HttpExchange::Error &e) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(e.detail));
        failed = true;
    }
}

void runToEnd(QCoro::Task<void> task)
{
    bool done = false;
    QEventLoop loop;
    auto finished = [&]() -> QCoro::Task<void> {
        co_await task;
        done = true;
        loop.quit();
    };
    // A QCoro task starts running as soon as it is called, so it may be finished by the time this
    // returns. Its quit() would then have come before exec(), and waiting would never end; hence
    // the check of `done`.
    auto waiting = finished();
    if (!done)
        loop.exec();
}

void report(const char *what, qint64 moved, qint64 size, qint64 elapsedMs, qint64 before, qint64 after)
{
    // The rate is worked out from `size`, not from `moved`: 500 MiB in 2,000 ms prints 250.0
    // MiB/s. A run under a millisecond counts as 1 ms, which avoids dividing by zero.
    std::printf("%s %lld of %lld bytes in %lld ms (%.1f MiB/s)\n", what, static_cast<long long>(moved),
                static_cast<long long>(size), static_cast<long long>(elapsedMs),
                double(size) / (1024.0 * 1024.0) / (double(qMax<qint64>(elapsedMs, 1)) / 1000.0));
    std::printf("peak RSS: %lld KiB before, %lld KiB after, extra %lld KiB (flat: far below the file's %lld KiB)\n",
                static_cast<long long>(before), static_cast<long long>(after), static_cast<long long>(after - before),
                static_cast<long long>(size / 1024));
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
        // Resizing gives the file its full length without writing 500 MiB first.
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

    // One small exchange first: the transport's one-time set-up (curl's and
    // OpenSSL's libraries) is not what an upload costs.
    bool failed = false;
    qint64 warmUp = 0;
    runToEnd(downloadOnce(QUrl(QStringLiteral("http://127.0.0.1:%1/warm-up").arg(sink.port())), warmUp, failed));
    if (failed)
        return 1;

    const qint64 before = ProcessMemory::peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    runToEnd(uploadOnce(client, path, ticket, failed));
    const qint64 elapsed = timer.elapsed();
    const qint64 after = ProcessMemory::peakRssKiB();
    if (failed)
        return 1;
    report("uploaded", sink.received, size, elapsed, before, after);

    // Set only after the warm-up, whose answer had to be small; both downloads below use it.
    sink.answerBytes = size;
    qint64 received = 0;
    timer.restart();
    runToEnd(downloadOnce(QUrl(QStringLiteral("http://127.0.0.1:%1/raw").arg(sink.port())), received, failed));
    const qint64 downloadElapsed = timer.elapsed();
    const qint64 afterDownload = ProcessMemory::peakRssKiB();
    if (failed || received != size)
        return 1;
    // Peak memory never falls within a process, so each step is compared with the peak left by the
    // one before it, and "extra" is only what this step added.
    report("downloaded", received, size, downloadElapsed, after, afterDownload);

    received = 0;
    timer.restart();
    runToEnd(downloadOnce(QUrl(QStringLiteral("http://127.0.0.1:%1/chunked").arg(sink.port())), received, failed));
    const qint64 chunkedElapsed = timer.elapsed();
    const qint64 afterChunked = ProcessMemory::peakRssKiB();
    if (failed || received != size)
        return 1;
    report("downloaded in chunks", received, size, chunkedElapsed, afterDownload, afterChunked);
    return 0;
}
