/*
 * Talks to a JSON service over HTTP and turns its answers into typed records or thrown errors.
 * Most calls build a Request with makeRequest(), pass it to send() or sendRaw(), and through them
 * reach perform(), the one place that runs an HTTP exchange. Replies share an envelope whose own
 * code is judged before the HTTP status. The upload and the raw download go to addresses handed in
 * by the caller, so they check the address, build the Request themselves and call perform()
 * directly. After construction the code here only reads the base address and the limits, so calls
 * share no changing state.
 */
#include "Services/Cloud/CloudAPIClient.h"

#include "Foundation/AppLog.h"
#include "Foundation/HttpExchange.h"
#include "Foundation/JsonInput.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nRuntime.h"
#include "Models/Cloud/CloudJsonReading.h"
#include "Services/Recognition/RecognitionParseError.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace {

namespace K = L10nKeys::CloudError;

// Keeps a value from ending its header line early: CR, LF, NUL, tab and DEL all count. Bytes from
// 0x80 up pass, so UTF-8 text is accepted.
bool hasControlCharacter(const QByteArray &value)
{
    for (const char c : value) {
        // Where char is signed, a UTF-8 byte would be negative and wrongly fall below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return true;
    }
    return false;
}

// An HTTP token: the characters a header name or a method may hold.
bool isToken(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    static const QByteArray extra = "!#$%&'*+-.^_`|~";
    for (const char c : name) {
        // std::isalnum is undefined for negative values, which a plain char can hold.
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || extra.contains(c)))
            return false;
    }
    return true;
}

// The error for an answer that only its HTTP status describes: the body was no envelope, or its
// code said success while the status did not.
CloudAPIError transportStatus(int status)
{
    return CloudAPIError::transport(L10nRuntime::text(K::httpStatus, {status}));
}

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// Slashes are escaped too, so "a/b" becomes "a%2Fb" and stays one path component. Dots are left as
// they are, which is why makeRequest() refuses "." and ".." itself.
QString encodedPathComponent(const QString &component)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(component));
}

} // namespace

struct CloudAPIClient::Reply {
    int status = 0;
    // A list rather than a map, so order and repeated names survive.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Returns the first match; std::nullopt tells an absent header from an empty one.
    std::optional<QByteArray> header(const QByteArray &name) const
    {
        for (const auto &[n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return std::nullopt;
    }
};

// How one exchange is run, as against what is asked. The two device pointers are borrowed: the
// calling coroutine must keep both devices open until perform() has finished.
struct CloudAPIClient::Transfer {
    int stallTimeoutMs = 60'000;
    int resourceTimeoutMs = 120'000;
    // Applied by perform() only when keepBody is true.
    qint64 maxBytes = 0;
    // When false, the answer's body is dropped as it arrives, the sink is not written either, and
    // only the status and headers come back.
    bool keepBody = true;
    QIODevice *uploadBody = nullptr;
    std::function<void(double)> onProgress;
    QFile *sink = nullptr; // the body goes here instead of into memory
    CancellationToken cancellation = CancellationToken::none();
};

// An absent header and an empty one both give an empty value here, unlike Reply::header().
QByteArray CloudAPIClient::Request::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Replaces the first entry of that name, whatever its case, so headers set only through here stay
// unique and the last value wins.
void CloudAPIClient::Request::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    headers.append(std::pair{name, value});
}

CloudAPIClient::CloudAPIClient(QUrl baseURL) : CloudAPIClient(std::move(baseURL), Limits()) {}

CloudAPIClient::CloudAPIClient(QUrl baseURL, Limits limits) : m_baseURL(std::move(baseURL)), m_limits(limits) {}

CloudAPIClient::~CloudAPIClient() = default;

// The gate for addresses that do not come from the base URL. It wants a host, no user name or
// password, and https; plain http passes only for the two loopback names below, and only when the
// limits allow it.
std::optional<QUrl> CloudAPIClient::acceptedServiceURL(const QString &text) const
{
    if (text.isEmpty())
        return std::nullopt;
    // StrictMode refuses a malformed address instead of repairing it into a different one.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    const bool loopback = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
    if (scheme == QLatin1String("http") && loopback && m_limits.allowPlainLoopback)
        return url;
    return std::nullopt;
}

// Only the path reaches the log; the query, where an address may carry its signature, is left out.
QString CloudAPIClient::loggable(const QUrl &url)
{
    return url.path();
}

// Joins the base path, "/v1" and the escaped components: a base path of "/api/" with {"tasks", "a
// b"} gives "/api/v1/tasks/a%20b". Throws before anything is sent when a component, the key or an
// extra header cannot be used. Extra headers are set last, so they replace a default of the same
// name.
CloudAPIClient::Request CloudAPIClient::makeRequest(const QStringList &path, const QByteArray &method,
                                                    const std::optional<QString> &apiKey, bool requiresAuth,
                                                    const QList<std::pair<QByteArray, QByteArray>> &extraHeaders) const
{
    Request request;
    request.method = method;
    QUrl url = m_baseURL;
    QString encodedPath = url.path(QUrl::FullyEncoded);
    // Without this a base ending in a slash would give "//v1".
    while (encodedPath.endsWith(QLatin1Char('/')))
        encodedPath.chop(1);
    encodedPath += QStringLiteral("/v1");
    for (const QString &component : path) {
        // An id that is empty or a path step would address another resource.
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            throw CloudAPIError(40001, CloudAPIError::Kind::badRequest);
        encodedPath += QLatin1Char('/') + encodedPathComponent(component);
    }
    // The path is already escaped. The default DecodedMode would escape each percent sign again
    // and turn "%2F" into "%252F".
    url.setPath(encodedPath, QUrl::TolerantMode);
    // Drops any query of the base address. Callers that need one must set it on the finished
    // request.
    url.setQuery(QString());
    url.setQuery(QUrlQuery());
    request.url = url;
    // The default for JSON calls; sendRaw() and cancel() use it as a ceiling on the stall time,
    // not on the whole exchange.
    request.timeoutMs = 60'000;
    request.setHeader("Accept", "application/json");
    // With a missing or empty key the request still goes out, without the header, and the
    // service's answer decides.
    if (requiresAuth && apiKey && !apiKey->isEmpty()) {
        const QByteArray key = apiKey->toUtf8();
        if (hasControlCharacter(key))
            throw CloudAPIError(40101, CloudAPIError::Kind::invalidAPIKey);
        request.setHeader("Authorization", "Bearer " + key);
    }
    for (const auto &[name, value] : extraHeaders) {
        if (!isToken(name) || hasControlCharacter(value))
            throw CloudAPIError(40001, CloudAPIError::Kind::badRequest);
        request.setHeader(name, value);
    }
    return request;
}

// Call it after makeRequest(): it adds the body and replaces any Content-Type already set.
void CloudAPIClient::setJSONBody(Request &request, const nlohmann::json &body) const
{
    request.body = QByteArray::fromStdString(body.dump());
    request.setHeader("Content-Type", "application/json");
}

// Reads the header as a number of seconds, fractions included: "1.5" gives 1500. The header's HTTP
// date form does not parse as a number and gives std::nullopt, as does trailing text.
std::optional<qint64> CloudAPIClient::retryAfterMs(const std::optional<QByteArray> &header)
{
    if (!header || header->isEmpty())
        return std::nullopt;
    const std::string text = header->toStdString();
    const auto first = static_cast<unsigned char>(text.front());
    // strtod skips leading white space by itself, so it has to be refused beforehand.
    if (std::isspace(first))
        return std::nullopt;
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success; an old ERANGE would
    // reject a good value.
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(seconds))
        return std::nullopt;
    const double ms = std::trunc(seconds * 1000.0);
    // Converting a double outside qint64's range is undefined. The bound lies just inside 2^63,
    // about 9.22e18.
    if (!(ms > -9.2e18 && ms < 9.2e18))
        return std::nullopt;
    return qint64(ms);
}

// Returns a Reply for any HTTP status; judging it is left to the caller. Throws a transport error
// when no complete answer came. The buffer, the body and the flags that the hooks refer to live in
// this coroutine's frame, so the exchange has to end before the function does.
QCoro::Task<CloudAPIClient::Reply> CloudAPIClient::perform(Request request, Transfer transfer)
{
    HttpExchange::Request exchange;
    exchange.method = request.method;
    exchange.url = request.url;
    exchange.headers = request.headers;
    QBuffer bodyBuffer;
    // A device to upload takes precedence over a body held in memory.
    if (transfer.uploadBody) {
        exchange.body = transfer.uploadBody;
    } else if (request.body) {
        bodyBuffer.setData(*request.body);
        bodyBuffer.open(QIODevice::ReadOnly);
        exchange.body = &bodyBuffer;
    }
    exchange.cancellation = transfer.cancellation;
    HttpExchange::Limits limits;
    limits.stallTimeoutMs = transfer.stallTimeoutMs;
    limits.overallTimeoutMs = transfer.resourceTimeoutMs;
    // A dropped body takes up no memory, so the exchange keeps its own default limit then.
    if (transfer.keepBody)
        limits.maxAnswerBytes = transfer.maxBytes;

    QByteArray body;
    bool sinkFailed = false;
    HttpExchange::Hooks hooks;
    hooks.body = [&](QByteArrayView chunk) {
        // Returning true lets the exchange run on to its end though the chunk is thrown away.
        if (!transfer.keepBody)
            return true;
        if (transfer.sink) {
            // A short write, such as on a full disk, returns false to stop the exchange; the flag
            // remembers why.
            sinkFailed = transfer.sink->write(chunk.data(), chunk.size()) != chunk.size();
            return !sinkFailed;
        }
        body.append(chunk);
        return true;
    };
    if (transfer.onProgress) {
        hooks.uploadProgress = [onProgress = transfer.onProgress](qint64 sent, qint64 total) {
            // A total of zero or less gives no fraction to report and would spoil the division.
            if (total > 0)
                onProgress(std::clamp(double(sent) / double(total), 0.0, 1.0));
        };
    }

    std::optional<HttpExchange::Response> response;
    std::optional<HttpExchange::Error> failure;
    try {
        auto exchanging = HttpExchange::send(std::move(exchange), limits, std::move(hooks));
        response = co_await exchanging;
    } catch (const HttpExchange::Error &error) {
        failure = error;
    }
    // Tested before the exchange's own failure, so that the caller learns of the file error that
    // caused the stop.
    if (sinkFailed)
        throw CloudAPIError::transport(transfer.sink->errorString());
    // Everything below an HTTP answer (no connection, an answer cut short,
    // too large or not HTTP, a stall) is a transport failure; any status is an
    // answer. A cut answer is never read on.
    if (failure) {
        qCWarning(AppLog::cloud).noquote()
            << QStringLiteral("云端请求未得到完整应答：%1（%2）").arg(loggable(request.url), failure->detail);
        throw CloudAPIError::transport(failure->failure == HttpExchange::Failure::malformed
                                           ? L10nRuntime::text(K::invalidResponse)
                                           : failure->detail);
    }
    Reply result;
    result.status = response->status;
    result.headers = std::move(response->headers);
    // Empty when the chunks went to a sink or were dropped.
    result.body = std::move(body);
    co_return result;
}

// Throws when the body is not JSON or "code" cannot be read; callers take any exception to mean
// "not an envelope". A null "data" counts as absent, so having data means there is something to
// decode.
CloudAPIClient::Envelope CloudAPIClient::parseEnvelope(const QByteArray &body)
{
    const nlohmann::json root = JsonInput::parse(body);
    Envelope envelope;
    envelope.code = JsonFields::required<qint64>(root, "code");
    envelope.message = JsonFields::optional<QString>(root, "message");
    envelope.requestId = JsonFields::optional<QString>(root, "requestId");
    if (const auto it = root.find("data"); it != root.end() && !it->is_null())
        envelope.data = *it;
    return envelope;
}

namespace {

struct ErrorDetail {
    std::optional<qint64> availablePoints, requiredPoints, maxSizeBytes, maxDurationMs;
};

// These numbers only enrich an error that is thrown anyway, so a field that cannot be read must
// not hide it. All four are read in one try: one bad field drops the others too.
ErrorDetail readErrorDetail(const std::optional<nlohmann::json> &data)
{
    if (!data)
        return {};
    try {
        return {JsonFields::optional<qint64>(*data, "availablePoints"),
                JsonFields::optional<qint64>(*data, "requiredPoints"),
                JsonFields::optional<qint64>(*data, "maxSizeBytes"),
                JsonFields::optional<qint64>(*data, "maxDurationMs")};
    } catch (const nlohmann::json::exception &) {
        return {};
    }
}

} // namespace

// Returns only envelopes with code 0 and a 2xx status. The envelope's code comes first because it
// says more: HTTP 500 with code 40901 throws 40901, while HTTP 500 with an HTML page, or with code
// 0, throws the status error.
QCoro::Task<CloudAPIClient::Envelope> CloudAPIClient::sendRaw(Request request)
{
    Transfer transfer;
    // The shorter wait wins: pricing() asks for 30000 ms, so a limit of 60000 ms would still give
    // 30000.
    transfer.stallTimeoutMs = std::min(request.timeoutMs, m_limits.stallTimeoutMs);
    transfer.resourceTimeoutMs = m_limits.resourceTimeoutMs;
    transfer.maxBytes = m_limits.maxReplyBytes;
    auto performing = perform(std::move(request), std::move(transfer));
    const Reply reply = co_await performing;
    const std::optional<qint64> retryAfter = retryAfterMs(reply.header("Retry-After"));
    Envelope envelope;
    bool isEnvelope = true;
    try {
        envelope = parseEnvelope(reply.body);
    } catch (const std::exception &) {
        isEnvelope = false;
    }
    if (!isEnvelope) {
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("云端响应非统一格式：HTTP %1").arg(reply.status);
        throw transportStatus(reply.status);
    }
    if (envelope.code != 0) {
        const ErrorDetail detail = readErrorDetail(envelope.data);
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("云端业务错误 code=%1 message=%2 requestId=%3")
                                                  .arg(envelope.code)
                                                  .arg(envelope.message.value_or(QString()),
                                                       envelope.requestId.value_or(QString()));
        throw CloudAPIError::make(envelope.code, envelope.message, envelope.requestId, retryAfter,
                                  detail.availablePoints, detail.requiredPoints, detail.maxSizeBytes,
                                  detail.maxDurationMs);
    }
    if (!isSuccessStatus(reply.status))
        throw transportStatus(reply.status);
    co_return envelope;
}

// For calls that cannot do without data: T needs a static fromJson() that reports bad input with a
// JSON exception. Where an envelope without data is a valid answer, use sendRaw() instead, as
// recentTasks() does.
template <typename T>
QCoro::Task<T> CloudAPIClient::send(Request request)
{
    auto sending = sendRaw(std::move(request));
    const Envelope envelope = co_await sending;
    if (!envelope.data)
        throw CloudAPIError(CloudAPIError::localFailureCode, CloudAPIError::Kind::internalError,
                            QStringLiteral("empty data"), envelope.requestId);
    // Held in an optional so that T needs no default constructor, and so that a failed decode is
    // seen after the catch.
    std::optional<T> record;
    QString failure;
    try {
        record = T::fromJson(*envelope.data);
    } catch (const nlohmann::json::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!record)
        throw CloudAPIError::transport(L10nRuntime::text(K::responseDecodeFailed, {failure}));
    co_return std::move(*record);
}

QCoro::Task<CloudPricing> CloudAPIClient::pricing()
{
    Request request = makeRequest({QStringLiteral("pricing")}, "GET", std::nullopt, false);
    request.timeoutMs = 30'000;
    auto sending = send<CloudPricing>(std::move(request));
    co_return co_await sending;
}

QCoro::Task<CloudAccount> CloudAPIClient::account(QString apiKey)
{
    auto sending = send<CloudAccount>(makeRequest({QStringLiteral("account")}, "GET", apiKey, true));
    co_return co_await sending;
}

// The parameters are taken by value, as in the other calls here, because a coroutine outlives the
// expression that started it and references could dangle across the wait.
QCoro::Task<CloudFeedbackSubmission> CloudAPIClient::submitFeedback(QString apiKey, qint64 channel, qint64 category,
                                                                    QString content, std::optional<QString> contact,
                                                                    QString appVersion, QString osVersion,
                                                                    QString sourcePage,
                                                                    std::optional<QString> feedbackToken)
{
    QList<std::pair<QByteArray, QByteArray>> extra;
    if (feedbackToken)
        extra.append({"X-Feedback-Token", feedbackToken->toUtf8()});
    Request request = makeRequest({QStringLiteral("feedback")}, "POST", apiKey, true, extra);
    nlohmann::json body = {{"channel", channel},
                           {"category", category},
                           {"content", content.toStdString()},
                           {"appVersion", appVersion.toStdString()},
                           {"osVersion", osVersion.toStdString()},
                           {"sourcePage", sourcePage.toStdString()}};
    // An empty contact is left out of the body, the same as none.
    if (contact && !contact->isEmpty())
        body["contact"] = contact->toStdString();
    setJSONBody(request, body);
    auto sending = send<CloudFeedbackSubmission>(std::move(request));
    co_return co_await sending;
}

// Identified by the feedback token alone; no API key is sent.
QCoro::Task<CloudFeedbackPage> CloudAPIClient::feedbackPage(QString token, qint64 page, qint64 perPage)
{
    Request request =
        makeRequest({QStringLiteral("feedback")}, "GET", std::nullopt, false, {{"X-Feedback-Token", token.toUtf8()}});
    QUrlQuery query;
    // Out-of-range paging is pulled into range rather than refused: page 0 becomes 1, and a
    // perPage of 500 becomes 100.
    query.addQueryItem(QStringLiteral("page"), QString::number(page < 2 ? 1 : page));
    query.addQueryItem(QStringLiteral("perPage"), QString::number(std::clamp<qint64>(perPage, 1, 100)));
    request.url.setQuery(query);
    if (!request.url.isValid())
        throw CloudAPIError::transport(L10nRuntime::text(K::invalidResponse));
    auto sending = send<CloudFeedbackPage>(std::move(request));
    co_return co_await sending;
}

// First step of an upload: the ticket returned here is what upload() takes. A retry of the same
// upload should pass the same idempotency key, since a new key marks a new request.
QCoro::Task<CloudUploadTicket> CloudAPIClient::createUpload(QString apiKey, QString filename, qint64 size,
                                                            QString contentType, std::optional<qint64> durationHintMs,
                                                            QString sha256, QString idempotencyKey)
{
    Request request = makeRequest({QStringLiteral("uploads")}, "POST", apiKey, true,
                                  {{"Idempotency-Key", idempotencyKey.toUtf8()}});
    nlohmann::json body = {{"filename", filename.toStdString()},
                           {"size", size},
                           {"contentType", contentType.toStdString()},
                           {"sha256", sha256.toStdString()}};
    if (durationHintMs)
        body["durationHintMs"] = *durationHintMs;
    setJSONBody(request, body);
    auto sending = send<CloudUploadTicket>(std::move(request));
    co_return co_await sending;
}

// Sends the file to the ticket's address with the ticket's method and headers only; the API key is
// not added. Returns normally when the object is in place and throws otherwise.
QCoro::Task<void> CloudAPIClient::upload(QString filePath, CloudUploadTicket ticket,
                                         std::function<void(double)> onProgress, CancellationToken cancellation)
{
    // A ticket whose address or headers cannot be used safely is refused like
    // one whose address does not parse: nothing is sent.
    const CloudAPIError unusableTicket(42202, CloudAPIError::Kind::unsupportedFormat);
    const std::optional<QUrl> url = acceptedServiceURL(ticket.uploadUrl);
    if (!url)
        throw unusableTicket;
    Request request;
    request.url = *url;
    request.method = ticket.method.isEmpty() ? QByteArray("PUT") : ticket.method.toUtf8();
    if (!isToken(request.method))
        throw unusableTicket;
    for (auto it = ticket.headers.cbegin(); it != ticket.headers.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const QByteArray value = it.value().toUtf8();
        if (!isToken(name) || hasControlCharacter(value))
            throw unusableTicket;
        request.setHeader(name, value);
    }
    // Lives in this frame until perform() is done, since the transfer only borrows it.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw CloudAPIError::transport(file.errorString());

    Transfer transfer;
    transfer.stallTimeoutMs = std::min(60'000, m_limits.uploadStallTimeoutMs);
    transfer.resourceTimeoutMs = m_limits.uploadResourceTimeoutMs;
    transfer.keepBody = false;
    transfer.uploadBody = &file;
    transfer.onProgress = std::move(onProgress);
    transfer.cancellation = std::move(cancellation);
    auto performing = perform(std::move(request), std::move(transfer));
    const Reply reply = co_await performing;
    // 412 means the object is already there, as when an earlier attempt got through, so it counts
    // as success.
    if (reply.status == 412) {
        qCInfo(AppLog::cloud).noquote() << QStringLiteral("上传返回 412，按对象已存在处理：%1").arg(ticket.taskId);
        co_return;
    }
    if (isSuccessStatus(reply.status))
        co_return;
    qCWarning(AppLog::cloud).noquote() << QStringLiteral("上传失败 HTTP %1").arg(reply.status);
    const QString message = QStringLiteral("upload HTTP ") + QString::number(reply.status);
    if (reply.status == 413)
        throw CloudAPIError(41301, CloudAPIError::Kind::tooLarge, message);
    // Every other status outside 2xx ends here, a 500 as much as a 403; the real status survives
    // only in the message.
    throw CloudAPIError(40301, CloudAPIError::Kind::forbidden, message);
}

// The recognition options are fixed here, not chosen by the caller.
QCoro::Task<CloudSubmitResult> CloudAPIClient::submit(QString apiKey, QString taskId)
{
    Request request = makeRequest({QStringLiteral("tasks"), taskId, QStringLiteral("submit")}, "POST", apiKey, true);
    setJSONBody(request, {{"language", "zh-CN"}, {"enableEmotion", true}, {"enableSpeaker", true}});
    auto sending = send<CloudSubmitResult>(std::move(request));
    co_return co_await sending;
}

QCoro::Task<CloudTaskSnapshot> CloudAPIClient::task(QString apiKey, QString taskId)
{
    auto sending = send<CloudTaskSnapshot>(makeRequest({QStringLiteral("tasks"), taskId}, "GET", apiKey, true));
    co_return co_await sending;
}

// Does the work of sendRaw() itself, because code 40901 has to come back as a result with its HTTP
// status and data, where sendRaw() would throw.
QCoro::Task<CloudCancelResponse> CloudAPIClient::cancel(QString apiKey, QString taskId)
{
    Request request = makeRequest({QStringLiteral("tasks"), taskId, QStringLiteral("cancel")}, "POST", apiKey, true);
    Transfer transfer;
    transfer.stallTimeoutMs = std::min(request.timeoutMs, m_limits.stallTimeoutMs);
    transfer.resourceTimeoutMs = m_limits.resourceTimeoutMs;
    transfer.maxBytes = m_limits.maxReplyBytes;
    auto performing = perform(std::move(request), std::move(transfer));
    const Reply reply = co_await performing;
    Envelope envelope;
    bool isEnvelope = true;
    try {
        envelope = parseEnvelope(reply.body);
    } catch (const std::exception &) {
        isEnvelope = false;
    }
    if (!isEnvelope) {
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("取消响应非统一格式：HTTP %1").arg(reply.status);
        throw transportStatus(reply.status);
    }
    // Stays empty when data is absent or does not decode; the code alone still tells how the
    // cancel went.
    std::optional<CloudCancelResult> result;
    if (envelope.data) {
        try {
            result = CloudCancelResult::fromJson(*envelope.data);
        } catch (const nlohmann::json::exception &) {
        }
    }
    // Has to come before the general code test and the status test, either of which could throw
    // for this answer.
    if (envelope.code == 40901)
        co_return CloudCancelResponse{reply.status, envelope.code, result};
    if (envelope.code != 0) {
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("取消业务错误 code=%1 message=%2 requestId=%3")
                                                  .arg(envelope.code)
                                                  .arg(envelope.message.value_or(QString()),
                                                       envelope.requestId.value_or(QString()));
        throw CloudAPIError::make(envelope.code, envelope.message, envelope.requestId);
    }
    if (!isSuccessStatus(reply.status))
        throw transportStatus(reply.status);
    co_return CloudCancelResponse{reply.status, 0, result};
}

// Service and transport errors are thrown, but an answer without readable data gives an empty
// list.
QCoro::Task<QList<CloudUsageTask>> CloudAPIClient::recentTasks(QString apiKey, qint64 limit)
{
    Request request = makeRequest({QStringLiteral("tasks")}, "GET", apiKey, true);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    QUrl withQuery = request.url;
    withQuery.setQuery(query);
    // If the query makes the address invalid, the request goes out without a limit.
    if (withQuery.isValid())
        request.url = withQuery;
    auto sending = sendRaw(std::move(request));
    const Envelope envelope = co_await sending;
    if (!envelope.data)
        co_return QList<CloudUsageTask>();
    // Two shapes are accepted: first a bare array of records, then an object that holds them under
    // "items".
    try {
        co_return CloudJsonReading::recordList<CloudUsageTask>(*envelope.data);
    } catch (const nlohmann::json::exception &) {
    }
    try {
        co_return CloudJsonReading::records<CloudUsageTask>(*envelope.data, "items");
    } catch (const nlohmann::json::exception &) {
    }
    co_return QList<CloudUsageTask>();
}

// Downloads into a ".part" file, decodes it, and only then renames it to the destination, so a
// failed download leaves an existing result there untouched. The bytes and the decoded envelope
// are returned as well.
QCoro::Task<DownloadedRawRecognition> CloudAPIClient::downloadRaw(QString urlText, QString destinationPath,
                                                                  CancellationToken cancellation)
{
    const std::optional<QUrl> url = acceptedServiceURL(urlText);
    if (!url)
        throw CloudAPIError::transport(L10nRuntime::text(K::invalidResponse));
    // With no destination the file lives in a temporary directory that is deleted when this
    // coroutine ends; the caller then has only the returned data. Declared before the part file so
    // that it is destroyed after it.
    std::unique_ptr<QTemporaryDir> temporary;
    if (destinationPath.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid())
            throw CloudAPIError::transport(temporary->errorString());
        destinationPath = temporary->filePath(QStringLiteral("recognition.raw.json"));
    }
    const QString partPath = destinationPath + QStringLiteral(".part");
    QFile part(partPath);
    // Truncate clears what an interrupted earlier attempt may have left.
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw CloudAPIError::transport(part.errorString());

    Request request;
    request.method = "GET";
    request.url = *url;
    Transfer transfer;
    transfer.stallTimeoutMs = std::min(30'000, m_limits.downloadStallTimeoutMs);
    transfer.resourceTimeoutMs = m_limits.downloadResourceTimeoutMs;
    transfer.maxBytes = m_limits.maxDownloadBytes;
    transfer.sink = &part;
    transfer.cancellation = std::move(cancellation);
    std::optional<Reply> reply;
    std::exception_ptr failure; // a cancel included: the part goes either way
    try {
        auto performing = perform(std::move(request), std::move(transfer));
        reply = co_await performing;
    } catch (...) {
        failure = std::current_exception();
    }
    // Writes out buffered bytes before the file is read back, and lets it be removed on systems
    // that refuse to delete an open file.
    part.close();
    if (failure) {
        QFile::remove(partPath);
        std::rethrow_exception(failure);
    }
    // The sink takes the body of any status, so at this point the part may hold an error page
    // instead of a result.
    if (!isSuccessStatus(reply->status)) {
        QFile::remove(partPath);
        if (reply->status == 404)
            throw CloudAPIError(40401, CloudAPIError::Kind::taskNotFound);
        // Any status outside 2xx except 404 is reported as an expired result, a 403 or a 500
        // included.
        throw CloudAPIError(41001, CloudAPIError::Kind::resultExpired);
    }

    DownloadedRawRecognition downloaded;
    {
        // The inner scope closes the file again before it is renamed.
        QFile written(partPath);
        if (!written.open(QIODevice::ReadOnly)) {
            QFile::remove(partPath);
            throw CloudAPIError::transport(written.errorString());
        }
        downloaded.data = written.readAll();
    }
    QString decodeFailure;
    bool decoded = false;
    try {
        downloaded.envelope = RecognitionRawEnvelope::decode(downloaded.data);
        decoded = true;
    } catch (const std::exception &e) {
        decodeFailure = QString::fromUtf8(e.what());
    }
    if (!decoded) {
        QFile::remove(partPath);
        throw CloudAPIError::transport(L10nRuntime::text(K::resultDecodeFailed, {decodeFailure}));
    }
    // Readable but of another schema: it gets an error of its own that names the schema found,
    // apart from a decode failure.
    if (downloaded.envelope.schema != RecognitionRawEnvelope::currentSchema) {
        QFile::remove(partPath);
        throw RecognitionParseError::unsupportedEnvelopeSchema(downloaded.envelope.schema);
    }
    // Published whole, only once it reads as a raw result.
    std::error_code renameError;
    // The part lies beside its destination, so this stays within one directory. Unlike
    // QFile::rename(), it replaces an existing file, and the error_code form reports failure
    // without throwing, so the part can still be removed.
    std::filesystem::rename(std::filesystem::path(partPath.toStdString()),
                            std::filesystem::path(destinationPath.toStdString()), renameError);
    if (renameError) {
        QFile::remove(partPath);
        throw CloudAPIError::transport(QString::fromStdString(renameError.message()));
    }
    co_return downloaded;
}
