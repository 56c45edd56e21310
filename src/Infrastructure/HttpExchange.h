#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <optional>
#include <functional>
#include <memory>
#include <utility>

class QIODevice;
class QTcpSocket;

// One HTTP/1.1 request on a connection of its own, written once, and its
// answer. The web clients send requests that create or bill work (a task
// submit, an upload ticket, an object PUT) through here rather than through
// QNetworkAccessManager: when a connection closes before any answer, Qt's HTTP
// layer silently opens another and sends the request again (up to three more
// times, POST and PUT included), so the server could start and bill a task
// twice. Here a closed connection is a failure, and whether to try again is
// the caller's decision.
//
// Plain http or https (TLS with the default configuration: the system trust
// store, the peer verified by the URL's host name, HTTP/1.1 only). Nothing is
// followed (a redirect is an answer like any other), no cookies, no cache, no
// compression asked for, "Connection: close". Fails when no data moves for
// `stallTimeoutMs` or the whole exchange takes longer than `overallTimeoutMs`.
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QUrl url;
        // In sending order. "Host" is made from the URL unless given here;
        // "Content-Length" and "Connection" are always ours.
        QList<std::pair<QByteArray, QByteArray>> headers;
        QIODevice *body = nullptr; // streamed from its current position to its end
    };
    struct Limits {
        int stallTimeoutMs = 60'000;
        int overallTimeoutMs = 600'000;
    };
    struct Hooks {
        // Bytes of the body handed to the connection so far, and the body's size.
        std::function<void(qint64 sent, qint64 total)> uploadProgress;
        // Each chunk of the answer's body as it arrives (decoded from chunks);
        // returning false ends the exchange with Failure::refused. Without it
        // the body is dropped.
        std::function<bool(QByteArrayView)> body;
    };
    struct Response {
        int status = 0;
        QList<std::pair<QByteArray, QByteArray>> headers; // in arrival order
    };
    enum class Failure {
        none,
        invalidRequest, // not http(s), no host, a line break in the head
        connection,     // no connection, TLS refused, reset
        closed,         // closed before the answer was whole
        malformed,      // bytes that are not an HTTP/1.x answer
        stalled,        // no data moved for the stall time
        timedOut,       // the whole exchange took too long
        refused,        // the body hook said stop
        bodyUnreadable, // the request body could not be read
    };
    // What a failed exchange throws.
    struct Error : std::exception {
        Failure failure = Failure::none;
        QString detail;
        Error(Failure f, QString d) : failure(f), detail(std::move(d)) {}
        const char *what() const noexcept override { return "HTTP exchange failed"; }
    };

    // Sends `request` once and returns the answer's status and head; the body
    // goes to `hooks.body`. Throws Error. Dropping the task closes the
    // connection.
    static QCoro::Task<Response> send(Request request, Limits limits, Hooks hooks = {});

Q_SIGNALS:
    void finished();

private:
    enum class Framing { head, length, chunkSize, chunkData, chunkEnd, trailers, untilClose, done };

    HttpExchange(Request request, Limits limits, Hooks hooks);
    ~HttpExchange() override;

    void start();
    void onConnected();
    void onBytesWritten(qint64 written);
    void onReadable();
    void onSocketError();
    void onEndOfStream();
    void pumpBody();
    bool parse();     // false: failed (already finished)
    bool parseHead(); // false: failed, or the head is not whole yet (m_framing unchanged)
    bool deliver(QByteArrayView bytes);
    void progress();
    void succeed();
    void fail(Failure failure, const QString &detail);
    void finish();

    Request m_request;
    Limits m_limits;
    Hooks m_hooks;
    QTcpSocket *m_socket = nullptr;
    QTimer m_stall;
    QTimer m_overall;
    bool m_connected = false;
    qint64 m_headBytes = 0;   // of our request head, written before the body
    qint64 m_bodyTotal = 0;
    qint64 m_bodyQueued = 0;  // handed to the socket
    qint64 m_written = 0;     // reported written by the socket, head included
    QByteArray m_in;
    Framing m_framing = Framing::head;
    qint64 m_remaining = 0;
    Response m_response;
    bool m_done = false;
    Failure m_failure = Failure::none;
    QString m_detail;

    struct LaterDelete {
        void operator()(HttpExchange *exchange) const;
    };
};
