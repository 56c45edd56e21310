#pragma once

#include "Foundation/CancellationToken.h"
#include "Foundation/EnvironmentProxy.h"
#include "Foundation/HttpChunkedDecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <curl/curl.h>

class QIODevice;

// One HTTP/1.1 request on a connection of its own, sent once, and its answer,
// on libcurl driven by the thread's event loop (CurlMulti). The web clients
// send requests that create or bill work (a task submit, an upload ticket, an
// object PUT) through here: a connection is never reused, so a request is
// never resent on another behind the caller's back, and the server cannot
// start and bill a task twice. A closed connection is a failure, and whether
// to try again is the caller's decision.
//
// Plain http or https (TLS peer and host verified against the system trust
// store, HTTP/1.1 only). Nothing is followed (a redirect is an answer like any
// other), no cookies, no cache, no compression asked for, "Connection: close".
// Proxies come from the environment (EnvironmentProxy); a proxy that cannot
// be reached is named in the failure, never with its password.
// Fails when no byte moves either way for `stallTimeoutMs`, the whole
// exchange takes longer than `overallTimeoutMs`, the answer's head (trailers
// and chunk extensions included) passes `maxHeadBytes`, or its body passes
// `maxAnswerBytes`. Only HTTP/1.0 and HTTP/1.1 answers are read, and chunked
// bodies are taken apart here, strictly (HttpChunkedDecoder), not by curl's
// lenient reader. Anything but a whole, well-framed answer is a failure,
// never a success with part of a body.
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QUrl url;
        // In sending order. "Host" is made from the URL unless given here;
        // "Content-Length", "Transfer-Encoding" and "Connection" are always ours.
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Streamed from its current position to its end. A device of unknown
        // size (a pipe, a process) is sent chunked, read as its data arrives.
        QIODevice *body = nullptr;
        // Cancelling stops the transfer at once: the connection is closed, no
        // hook runs afterwards, and the task throws CancellationError.
        CancellationToken cancellation = CancellationToken::none();
    };
    struct Limits {
        int stallTimeoutMs = 60'000;
        int overallTimeoutMs = 600'000;
        // The most of an answer's body taken; past it the exchange ends with
        // Failure::tooLarge (at once when the answer announces a larger length).
        // Negative: no cap. An answer with an error status (300 and up) is
        // read up to the cap even when it announces more, so that its status
        // and first bytes reach the caller with the failure (Error::answer).
        qint64 maxAnswerBytes = -1;
        // The most of the answer's head taken: status lines, header lines,
        // interim answers, then the trailers and chunk extensions of a
        // chunked body. Past it the exchange ends with Failure::tooLarge.
        qint64 maxHeadBytes = 64 * 1024;
    };
    struct Hooks {
        // Bytes of the body sent so far, and the body's size (-1 when unknown).
        std::function<void(qint64 sent, qint64 total)> uploadProgress;
        // Each piece of the answer's body as it arrives (decoded from chunks);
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
        connection,     // no connection, TLS refused, reset before any answer
        closed,         // closed or reset before the answer was whole
        malformed,      // bytes that are not a well-framed HTTP/1.0 or 1.1 answer
        stalled,        // no byte moved for the stall time
        timedOut,       // the whole exchange took too long
        refused,        // the body hook said stop
        bodyUnreadable, // the request body could not be read
        tooLarge,       // the answer's head or body is larger than its cap
    };
    // What a failed exchange throws.
    struct Error : std::exception {
        Failure failure = Failure::none;
        QString detail;
        // The status and head of an answer that failed after its head was
        // whole (a body cut short or past the cap); the body hook has had
        // what arrived of it, up to the cap.
        std::optional<Response> answer;
        Error(Failure f, QString d) : failure(f), detail(std::move(d)) {}
        const char *what() const noexcept override { return "HTTP exchange failed"; }
    };

    // The running exchange. Dropping it before it is done stops the transfer
    // as cancelling does (a plain task of this QCoro version would keep its
    // coroutine, and so the connection, running).
    class Call : public QCoro::Task<Response>
    {
    public:
        Call(Call &&) noexcept = default;
        Call &operator=(Call &&) noexcept = default;
        ~Call();

    private:
        friend class HttpExchange;
        Call(QCoro::Task<Response> task, HttpExchange *exchange);
        QPointer<HttpExchange> m_exchange;
    };

    // Sends `request` once and returns the answer's status and head; the body
    // goes to `hooks.body`. Throws Error, or CancellationError when cancelled.
    static Call send(Request request, Limits limits, Hooks hooks = {});

    // Only for tests: the authorities (PEM) trusted in place of the system's,
    // for loopback peers with certificates of their own. Empty: the system's.
    static void setTrustedAuthoritiesForTesting(QByteArray pem);

Q_SIGNALS:
    void finished();

private:
    struct Head;

    HttpExchange(Request request, Limits limits, Hooks hooks);
    ~HttpExchange() override;

    static QCoro::Task<Response> run(std::unique_ptr<HttpExchange, void (*)(HttpExchange *)> exchange);
    void start();
    bool configure();
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow);
    bool headLine(QByteArrayView line);
    bool headDone();
    bool bodyBytes(QByteArrayView bytes);
    bool takeBody(QByteArrayView piece);
    QString connectionFailure(int code, const QString &curlSays) const;
    void moved();
    void completed(int code);
    void abandon();
    void stop(Failure failure, const QString &detail); // from outside curl's callbacks
    void note(Failure failure, const QString &detail); // from inside them: taken when curl returns
    void finish();
    void release();

    Request m_request;
    Limits m_limits;
    Hooks m_hooks;
    CURL *m_easy = nullptr;
    curl_slist *m_headerList = nullptr;
    QByteArray m_url;
    QByteArray m_method;
    QTimer m_stall;
    QTimer m_overall;
    std::unique_ptr<Head> m_head;
    qint64 m_headBytes = 0;
    std::optional<HttpChunkedDecoder> m_chunks; // a chunked body being taken apart
    std::optional<EnvironmentProxy> m_proxy;
    std::optional<qint64> m_bodyTotal; // none: sent chunked
    qint64 m_bodyRead = 0;
    bool m_bodyEnded = false;  // a sequential body said it has no more
    bool m_bodyPaused = false;
    qint64 m_answerBytes = 0;
    qint64 m_lastUp = -1;
    qint64 m_lastDown = -1;
    bool m_answerStarted = false;
    bool m_closeDelimited = false; // the answer ends where the connection does
    bool m_closeNotified = false;  // TLS: the server said it was done
    bool m_cancelled = false;
    quint64 m_cancelRegistration = 0;
    Response m_response;
    bool m_done = false;
    Failure m_failure = Failure::none;
    QString m_detail;
    char m_curlError[256] = {};
};
