#pragma once

#include "Foundation/CancellationToken.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

class QIODevice;

// Sends the stores' signed requests, each once on a connection of its own
// (HttpExchange: a PUT or a recognition submit is never resent behind the
// caller's back): no cookies, no cache, no redirects (a redirect would carry
// the signature elsewhere), 60 s without data or 600 s in all and the request
// is aborted. A failure before a whole HTTP answer (a successful answer larger
// than the cap included: it is never read on) throws StorageError::network;
// any whole HTTP answer is returned whatever its status, and so is an error
// answer (status 300 and up) past the cap, with its first `maxBodyBytes`.
// Bodies are never logged.
class StorageHttpSession
{
public:
    struct Request {
        QByteArray method;
        QUrl url;
        QList<std::pair<QByteArray, QByteArray>> headers; // in sending order
        QIODevice *body = nullptr;                        // read from its current position to its end
        // Cancelling stops the transfer at once (CancellationError).
        CancellationToken cancellation = CancellationToken::none();
    };
    struct Response {
        int status = 0;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // A successful answer past `maxBodyBytes` is a failure; an error
        // answer past it keeps its first `maxBodyBytes` here.
        QByteArray body;

        // Matched without regard to case; empty when absent.
        QByteArray header(const QByteArray &name) const;
    };
    struct Options {
        int transferTimeoutMs = 60'000;  // longest wait for the next data
        int resourceTimeoutMs = 600'000; // a whole exchange
        qint64 maxBodyBytes = 64 * 1024;
        // Only for tests: every request goes to http://127.0.0.1:port with the
        // path and query unchanged and the original host in "Host" (https
        // with `loopbackTls`, the peer's authority trusted by the test).
        std::optional<quint16> loopbackPort;
        bool loopbackTls = false;
    };

    StorageHttpSession() = default;
    explicit StorageHttpSession(Options options) : m_options(options) {}
    explicit StorageHttpSession(quint16 loopbackPort) { m_options.loopbackPort = loopbackPort; }
    virtual ~StorageHttpSession() = default;

    static std::shared_ptr<StorageHttpSession> shared();

    virtual QCoro::Task<Response> send(Request request);

private:
    Options m_options;
};
