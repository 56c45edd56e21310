/*
 * Turns one storage request into an HttpExchange, waits for it, and turns the outcome back into a
 * Response or a StorageError. Time and size limits come from the session's options, and the
 * loopback options redirect the request to the local machine. Body bytes are collected by a hook
 * while they arrive; status and headers are copied once the exchange has ended. Between requests
 * the session keeps nothing but its options.
 */
#include "Services/Storage/StorageHttpSession.h"

#include "Foundation/HttpExchange.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Services/Storage/StorageError.h"

#include <QIODevice>


// When a name occurs twice, the value received first wins.
QByteArray StorageHttpSession::Response::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

std::shared_ptr<StorageHttpSession> StorageHttpSession::shared()
{
    // Built on the first call, which C++ makes safe even when several threads arrive together.
    static const auto session = std::make_shared<StorageHttpSession>();
    return session;
}

QCoro::Task<StorageHttpSession::Response> StorageHttpSession::send(Request request)
{
    HttpExchange::Request exchange;
    exchange.method = request.method;
    exchange.url = request.url;
    if (m_options.loopbackPort) {
        exchange.headers.append({"Host", request.url.host().toUtf8()});
        exchange.url.setScheme(m_options.loopbackTls ? QStringLiteral("https") : QStringLiteral("http"));
        exchange.url.setHost(QStringLiteral("127.0.0.1"));
        exchange.url.setPort(*m_options.loopbackPort);
    }
    exchange.headers.append(request.headers);
    exchange.body = request.body;
    exchange.cancellation = request.cancellation;
    HttpExchange::Limits limits;
    limits.stallTimeoutMs = m_options.transferTimeoutMs;
    limits.overallTimeoutMs = m_options.resourceTimeoutMs;
    limits.maxAnswerBytes = m_options.maxBodyBytes;

    Response response;
    HttpExchange::Hooks hooks;
    // Writes straight into the Response in this coroutine's frame, so the bytes received before a
    // failure are still there for the oversized error answer below.
    hooks.body = [&body = response.body](QByteArrayView chunk) {
        body.append(chunk);
        return true;
    };
    std::optional<HttpExchange::Error> failure;
    // Only HttpExchange::Error is caught; any other exception reaches the caller unchanged.
    try {
        auto exchanging = HttpExchange::send(std::move(exchange), limits, std::move(hooks));
        const HttpExchange::Response answer = co_await exchanging;
        response.status = answer.status;
        response.headers = answer.headers;
    } catch (const HttpExchange::Error &error) {
        failure = error;
    }
    // An error answer past the cap (an object store's 8 MiB "403") is still
    // an answer: its status and first bytes say what went wrong, where a
    // network failure would hide it.
    if (failure && failure->failure == HttpExchange::Failure::tooLarge && failure->answer
        && failure->answer->status >= 300) {
        response.status = failure->answer->status;
        response.headers = failure->answer->headers;
        co_return response;
    }
    if (failure)
        throw StorageError::network(failure->failure == HttpExchange::Failure::malformed
                                        ? L10nRuntime::text(L10nKeys::Reason::invalidHTTPResponse)
                                        : failure->detail);
    co_return response;
}
