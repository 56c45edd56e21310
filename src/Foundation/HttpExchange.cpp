#include "Foundation/HttpExchange.h"

#include "Foundation/CancellationError.h"
#include "Foundation/CurlMulti.h"

#include <QCoroSignal>
#include <QIODevice>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace {

// Bigger buffers than curl's defaults: fewer turns of the event loop for a
// large upload or download, still little memory.
constexpr long receiveBuffer = 256 * 1024;
constexpr long sendBuffer = 256 * 1024;

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    static const QByteArray extra = "!#$%&'*+-.^_`|~";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || extra.contains(c)))
            return false;
    }
    return true;
}

// CR, LF or NUL in a header value would end the line early or forge another.
bool isSafeValue(QByteArrayView text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

bool isNamed(QByteArrayView name, const char *wanted)
{
    return QByteArrayView(name).compare(wanted, Qt::CaseInsensitive) == 0;
}

std::optional<qint64> decimal(QByteArrayView text)
{
    const QByteArray trimmed = text.trimmed().toByteArray();
    if (trimmed.isEmpty() || trimmed.size() > 18)
        return std::nullopt;
    for (const char c : trimmed)
        if (c < '0' || c > '9')
            return std::nullopt;
    return trimmed.toLongLong();
}

// curl takes a TLS connection that ends without a close notify as an orderly
// end. For an answer framed by the close, such an end may be a cut made by
// someone in between, so whether the server's close notify came is watched
// here, through the connection's own OpenSSL context.
int closeNotifiedIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

void onTlsInfo(const SSL *ssl, int where, int value)
{
    // Read, not written: curl sends its own when it closes.
    if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value & 0xff) != SSL_AD_CLOSE_NOTIFY)
        return;
    if (auto *notified = static_cast<bool *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), closeNotifiedIndex())))
        *notified = true;
}

CURLcode watchCloseNotify(CURL *, void *context, void *notified)
{
    // Each connection has a context of its own (none is reused here).
    auto *tls = static_cast<SSL_CTX *>(context);
    SSL_CTX_set_ex_data(tls, closeNotifiedIndex(), notified);
    SSL_CTX_set_info_callback(tls, &onTlsInfo);
    return CURLE_OK;
}

std::mutex authoritiesMutex;
QByteArray &testAuthorities()
{
    static QByteArray pem;
    return pem;
}

const QString notHttp = QStringLiteral("The answer is not HTTP");

QString amountOf(qint64 cap)
{
    constexpr qint64 kib = 1024;
    return cap > 0 && cap % (kib * kib) == 0 ? QStringLiteral("%1 MiB").arg(cap / (kib * kib))
           : cap > 0 && cap % kib == 0    ? QStringLiteral("%1 KiB").arg(cap / kib)
                                          : QStringLiteral("%1 bytes").arg(cap);
}

// Short, whatever the server sent: the cap, not the answer.
QString largerThan(qint64 cap)
{
    return QStringLiteral("The answer is larger than %1").arg(amountOf(cap));
}

QString headLargerThan(qint64 cap)
{
    return QStringLiteral("The answer's head is larger than %1").arg(amountOf(cap));
}

// "HTTP/1.0 " or "HTTP/1.1 ", three digits, then the end or a space: an
// answer of another version spoken on this connection is not one we asked for.
std::optional<int> statusOf(QByteArrayView line)
{
    if (!(line.startsWith("HTTP/1.1 ") || line.startsWith("HTTP/1.0 ")) || line.size() < 12)
        return std::nullopt;
    const QByteArrayView code = line.sliced(9, 3);
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (line.size() > 12 && line[12] != ' ')
        return std::nullopt;
    return code.toInt();
}

} // namespace

// The answer's head as it arrives, line by line (interim answers included).
struct HttpExchange::Head {
    std::optional<int> status;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool complete = false; // the final head; later lines are trailers
};

HttpExchange::Call::Call(QCoro::Task<Response> task, HttpExchange *exchange)
    : QCoro::Task<Response>(std::move(task)), m_exchange(exchange)
{
}

HttpExchange::Call::~Call()
{
    // A moved-from or finished call holds nothing to stop.
    if (!isReady() && m_exchange)
        m_exchange->abandon();
}

void HttpExchange::setTrustedAuthoritiesForTesting(QByteArray pem)
{
    const std::lock_guard lock(authoritiesMutex);
    testAuthorities() = std::move(pem);
}

HttpExchange::HttpExchange(Request request, Limits limits, Hooks hooks)
    : m_request(std::move(request)), m_limits(limits), m_hooks(std::move(hooks)), m_head(std::make_unique<Head>())
{
    m_stall.setSingleShot(true);
    m_overall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this,
            [this] { stop(Failure::stalled, QStringLiteral("No data moved on the connection in time")); });
    connect(&m_overall, &QTimer::timeout, this, [this] { stop(Failure::timedOut, QStringLiteral("Operation timed out")); });
}

HttpExchange::~HttpExchange()
{
    release();
}

HttpExchange::Call HttpExchange::send(Request request, Limits limits, Hooks hooks)
{
    auto *exchange = new HttpExchange(std::move(request), limits, std::move(hooks));
    exchange->start();
    const auto laterDelete = [](HttpExchange *gone) {
        // Nothing may resume a caller that is gone.
        QObject::disconnect(gone, &HttpExchange::finished, nullptr, nullptr);
        gone->finish();
        gone->deleteLater();
    };
    return Call(run(std::unique_ptr<HttpExchange, void (*)(HttpExchange *)>(exchange, laterDelete)), exchange);
}

QCoro::Task<HttpExchange::Response>
HttpExchange::run(std::unique_ptr<HttpExchange, void (*)(HttpExchange *)> exchange)
{
    if (!exchange->m_done) {
        auto finishing = qCoro(exchange.get(), &HttpExchange::finished);
        co_await finishing;
    }
    if (exchange->m_cancelled)
        throw CancellationError();
    if (exchange->m_failure != Failure::none) {
        Error error(exchange->m_failure, exchange->m_detail);
        if (exchange->m_head->complete)
            error.answer = std::move(exchange->m_response);
        throw error;
    }
    co_return std::move(exchange->m_response);
}

void HttpExchange::start()
{
    const QUrl &url = m_request.url;
    const QString scheme = url.scheme().toLower();
    bool usable = url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
                  && !url.host().isEmpty() && isToken(m_request.method);
    for (const auto &[name, value] : m_request.headers)
        usable = usable && isToken(name) && isSafeValue(value);
    if (!usable) {
        stop(Failure::invalidRequest, QStringLiteral("The request cannot be sent"));
        return;
    }
    if (m_request.cancellation.isCancelled()) {
        m_cancelled = true;
        finish();
        return;
    }
    if (!configure()) {
        stop(Failure::invalidRequest, QStringLiteral("The request cannot be sent"));
        return;
    }
    // Queued to this thread: the transfer is taken off outside curl's
    // callbacks; those check the token themselves, so no hook runs after it.
    m_cancelRegistration = m_request.cancellation.onCancel([this] { abandon(); }, this);
    m_stall.start(m_limits.stallTimeoutMs);
    m_overall.start(m_limits.overallTimeoutMs);
    // Any byte that comes in is progress, also one that completes no line
    // and no piece of the body: the caps and the overall time bound the rest.
    CurlMulti::forThisThread().add(
        m_easy, [this](CURLcode code) { completed(int(code)); }, [this] { moved(); });
}

bool HttpExchange::configure()
{
    m_easy = curl_easy_init();
    if (!m_easy)
        return false;
    const auto set = [this](CURLoption option, auto value) { return curl_easy_setopt(m_easy, option, value) == CURLE_OK; };

    m_url = m_request.url.toEncoded(QUrl::RemoveFragment);
    m_method = m_request.method.toUpper();
    bool ok = set(CURLOPT_URL, m_url.constData()) && set(CURLOPT_PROTOCOLS_STR, "http,https")
              && set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") && set(CURLOPT_FOLLOWLOCATION, 0L)
              && set(CURLOPT_PATH_AS_IS, 1L) && set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1))
              && set(CURLOPT_FRESH_CONNECT, 1L) && set(CURLOPT_FORBID_REUSE, 1L) && set(CURLOPT_NOSIGNAL, 1L)
              && set(CURLOPT_SSL_VERIFYPEER, 1L) && set(CURLOPT_SSL_VERIFYHOST, 2L)
              && set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) && set(CURLOPT_SSL_CTX_FUNCTION, &watchCloseNotify)
              && set(CURLOPT_SSL_CTX_DATA, &m_closeNotified) && set(CURLOPT_ERRORBUFFER, m_curlError)
              && set(CURLOPT_BUFFERSIZE, receiveBuffer) && set(CURLOPT_UPLOAD_BUFFERSIZE, sendBuffer)
              // Chunks are taken apart here: curl's reader lets a bare LF or
              // junk after the size pass, and hands on trailer lines without
              // end; it still finds the body's end, and ours must agree.
              && set(CURLOPT_HTTP_TRANSFER_DECODING, 0L)
              && set(CURLOPT_HEADERFUNCTION, &HttpExchange::onHeader) && set(CURLOPT_HEADERDATA, this)
              && set(CURLOPT_WRITEFUNCTION, &HttpExchange::onBody) && set(CURLOPT_WRITEDATA, this)
              && set(CURLOPT_NOPROGRESS, 0L) && set(CURLOPT_XFERINFOFUNCTION, &HttpExchange::onProgress)
              && set(CURLOPT_XFERINFODATA, this);
    // The proxy is decided here rather than by curl, so that a failure to
    // reach it can name it; "" keeps curl from reading the environment again.
    m_proxy = EnvironmentProxy::forUrl(m_request.url);
    ok = ok && set(CURLOPT_PROXY, m_proxy ? m_proxy->value.constData() : "");
    {
        const std::lock_guard lock(authoritiesMutex);
        if (!testAuthorities().isEmpty()) {
            curl_blob blob{testAuthorities().data(), size_t(testAuthorities().size()), CURL_BLOB_COPY};
            ok = ok && set(CURLOPT_CAINFO_BLOB, &blob);
        }
    }

    const bool sendsBody = m_request.body || m_method == "POST" || m_method == "PUT" || m_method == "PATCH";
    if (m_method == "HEAD") {
        ok = ok && set(CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        ok = ok && set(CURLOPT_UPLOAD, 1L) && set(CURLOPT_READFUNCTION, &HttpExchange::onRead)
             && set(CURLOPT_READDATA, this);
        QIODevice *body = m_request.body;
        if (!body) {
            m_bodyTotal = 0;
        } else if (!body->isSequential()) {
            m_bodyTotal = std::max<qint64>(0, body->size() - body->pos());
        } else {
            // Sent chunked as it arrives; the read callback pauses until more comes.
            const auto more = [this] {
                if (!m_bodyPaused || m_done)
                    return;
                m_bodyPaused = false;
                CurlMulti::forThisThread().resume(m_easy);
            };
            connect(body, &QIODevice::readyRead, this, more);
            connect(body, &QIODevice::readChannelFinished, this, [this, more] {
                m_bodyEnded = true;
                more();
            });
            connect(body, &QIODevice::aboutToClose, this, [this, more] {
                m_bodyEnded = true;
                more();
            });
        }
        if (m_bodyTotal)
            ok = ok && set(CURLOPT_INFILESIZE_LARGE, curl_off_t(*m_bodyTotal));
    }
    if (m_method != "GET" && m_method != "HEAD")
        ok = ok && set(CURLOPT_CUSTOMREQUEST, m_method.constData());

    // curl's own "Expect: 100-continue" would hold the body back for a second
    // and "Accept: */*" was never ours; an empty value is sent as "Name;".
    QList<QByteArray> lines{"Expect:"};
    const bool acceptGiven = std::any_of(m_request.headers.cbegin(), m_request.headers.cend(),
                                         [](const auto &header) { return isNamed(header.first, "Accept"); });
    if (!acceptGiven)
        lines.append("Accept:");
    for (const auto &[name, value] : m_request.headers) {
        if (isNamed(name, "Content-Length") || isNamed(name, "Connection") || isNamed(name, "Transfer-Encoding")
            || isNamed(name, "Expect"))
            continue;
        lines.append(value.isEmpty() ? name + ';' : name + ": " + value);
    }
    lines.append("Connection: close");
    for (const QByteArray &line : lines) {
        curl_slist *grown = curl_slist_append(m_headerList, line.constData());
        if (!grown)
            return false;
        m_headerList = grown;
    }
    return ok && set(CURLOPT_HTTPHEADER, m_headerList);
}

size_t HttpExchange::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *exchange = static_cast<HttpExchange *>(self);
    const size_t bytes = size * count;
    if (exchange->m_done || exchange->m_failure != Failure::none || exchange->m_request.cancellation.isCancelled())
        return 0;
    exchange->m_answerStarted = true;
    exchange->moved();
    exchange->m_headBytes += qint64(bytes);
    if (exchange->m_headBytes > exchange->m_limits.maxHeadBytes) {
        exchange->note(Failure::tooLarge, headLargerThan(exchange->m_limits.maxHeadBytes));
        return 0;
    }
    return exchange->headLine(QByteArrayView(data, qsizetype(bytes))) ? bytes : 0;
}

bool HttpExchange::headLine(QByteArrayView line)
{
    if (m_head->complete) {
        // Trailers reach the body's decoder; nothing else should come here.
        note(Failure::malformed, notHttp);
        return false;
    }
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    if (!m_head->status) {
        const std::optional<int> status = statusOf(line);
        if (!status || *status < 100) {
            note(Failure::malformed, notHttp);
            return false;
        }
        m_head->status = *status;
        m_head->headers.clear();
        return true;
    }
    if (line.isEmpty())
        return headDone();
    // A folded line continues the field above it: taken as a field of its own
    // it could carry a second framing, so an answer with one is refused.
    const qsizetype colon = line.indexOf(':');
    if (line.front() == ' ' || line.front() == '\t' || colon <= 0 || !isToken(line.first(colon))) {
        note(Failure::malformed, notHttp);
        return false;
    }
    m_head->headers.append({line.first(colon).toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    return true;
}

bool HttpExchange::headDone()
{
    const int status = *m_head->status;
    if (status == 101) {
        // Nothing was asked to switch protocols.
        note(Failure::malformed, notHttp);
        return false;
    }
    if (status < 200) {
        // An interim answer ("100 Continue", hints): the real one follows.
        m_head->status.reset();
        m_head->headers.clear();
        return true;
    }

    // Framing must be read one way only: a second Transfer-Encoding field or
    // an empty element, or lengths that disagree, could be read another way
    // by whoever sits between us and the server.
    int codings = 0;
    std::optional<qint64> length;
    for (const auto &[name, value] : m_head->headers) {
        if (isNamed(name, "Transfer-Encoding")) {
            ++codings;
            const QList<QByteArray> elements = value.split(',');
            const bool emptyElement = std::any_of(elements.cbegin(), elements.cend(),
                                                  [](const QByteArray &element) { return element.trimmed().isEmpty(); });
            // "chunked" anywhere but last frames nothing a reader agrees on.
            const bool chunkedInside = std::any_of(elements.cbegin(), std::prev(elements.cend()), [](const QByteArray &element) {
                return element.trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
            });
            if (codings > 1 || emptyElement || chunkedInside) {
                note(Failure::malformed, notHttp);
                return false;
            }
        } else if (isNamed(name, "Content-Length")) {
            const std::optional<qint64> given = decimal(value);
            if (!given || (length && *length != *given)) {
                note(Failure::malformed, notHttp);
                return false;
            }
            length = given;
        }
    }
    const bool noBody = m_method == "HEAD" || status == 204 || status == 304;
    // An error answer past the cap is still read up to it: its status and
    // first bytes say what went wrong.
    if (!noBody && codings == 0 && length && m_limits.maxAnswerBytes >= 0 && *length > m_limits.maxAnswerBytes
        && status < 300) {
        note(Failure::tooLarge, largerThan(m_limits.maxAnswerBytes));
        return false;
    }
    // Neither a length nor chunks: the answer ends where the connection does.
    const QByteArray lastCoding = codings == 0 ? QByteArray()
                                               : [&] {
                                                     for (const auto &[name, value] : m_head->headers)
                                                         if (isNamed(name, "Transfer-Encoding"))
                                                             return value.split(',').last().trimmed().toLower();
                                                     return QByteArray();
                                                 }();
    m_closeDelimited = !noBody && lastCoding != "chunked" && (codings > 0 || !length);
    // What is left of the head's cap bounds the trailers and extensions.
    if (!noBody && lastCoding == "chunked")
        m_chunks.emplace(m_limits.maxHeadBytes - m_headBytes);
    m_head->complete = true;
    m_response.status = status;
    m_response.headers = m_head->headers;
    return true;
}

size_t HttpExchange::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *exchange = static_cast<HttpExchange *>(self);
    const size_t bytes = size * count;
    if (exchange->m_done || exchange->m_failure != Failure::none || exchange->m_request.cancellation.isCancelled())
        return CURL_WRITEFUNC_ERROR;
    exchange->moved();
    return exchange->bodyBytes(QByteArrayView(data, qsizetype(bytes))) ? bytes : CURL_WRITEFUNC_ERROR;
}

// The answer's body as it came from the connection: chunked framing is taken
// off here, where the only reader of it is ours.
bool HttpExchange::bodyBytes(QByteArrayView bytes)
{
    if (!m_chunks)
        return takeBody(bytes);
    using Status = HttpChunkedDecoder::Status;
    switch (m_chunks->feed(bytes, [this](QByteArrayView piece) { return takeBody(piece); })) {
    case Status::more:
    case Status::done:
        return true;
    case Status::malformed:
        note(Failure::malformed, notHttp);
        return false;
    case Status::trailersTooLarge:
        note(Failure::tooLarge, headLargerThan(m_limits.maxHeadBytes));
        return false;
    case Status::extensionsTooLarge:
        note(Failure::tooLarge,
             QStringLiteral("The answer's chunk extensions are larger than %1").arg(amountOf(m_limits.maxHeadBytes)));
        return false;
    case Status::refused:
        return false; // noted by takeBody
    }
    return false;
}

// A piece of the body proper; false ends the exchange (noted why).
bool HttpExchange::takeBody(QByteArrayView piece)
{
    m_answerBytes += piece.size();
    const bool over = m_limits.maxAnswerBytes >= 0 && m_answerBytes > m_limits.maxAnswerBytes;
    if (over) {
        // The part within the cap is handed on: the first bytes of an error
        // answer are what the caller shows of it.
        piece.truncate(std::max<qsizetype>(0, piece.size() - qsizetype(m_answerBytes - m_limits.maxAnswerBytes)));
        note(Failure::tooLarge, largerThan(m_limits.maxAnswerBytes));
    }
    if (piece.isEmpty() || !m_hooks.body)
        return !over;
    if (!m_hooks.body(piece)) {
        note(Failure::refused, QString());
        return false;
    }
    // The hook may have cancelled, or dropped the call.
    return !over && !m_done && !m_request.cancellation.isCancelled();
}

size_t HttpExchange::onRead(char *data, size_t size, size_t count, void *self)
{
    auto *exchange = static_cast<HttpExchange *>(self);
    const qint64 room = qint64(size * count);
    if (exchange->m_done || exchange->m_failure != Failure::none || exchange->m_request.cancellation.isCancelled())
        return CURL_READFUNC_ABORT;
    QIODevice *body = exchange->m_request.body;
    if (!body)
        return 0;
    if (exchange->m_bodyTotal) {
        const qint64 wanted = std::min(room, *exchange->m_bodyTotal - exchange->m_bodyRead);
        if (wanted <= 0)
            return 0;
        const qint64 got = body->read(data, wanted);
        if (got <= 0) {
            const QString reason = body->errorString();
            exchange->note(Failure::bodyUnreadable,
                           got < 0 && !reason.isEmpty() ? reason : QStringLiteral("The upload ended early"));
            return CURL_READFUNC_ABORT;
        }
        exchange->m_bodyRead += got;
        return size_t(got);
    }
    const qint64 got = body->read(data, room);
    if (got > 0) {
        exchange->m_bodyRead += got;
        return size_t(got);
    }
    if (exchange->m_bodyEnded || (got < 0 && !body->isOpen()))
        return 0; // the last chunk
    if (got < 0) {
        const QString reason = body->errorString();
        exchange->note(Failure::bodyUnreadable, reason.isEmpty() ? QStringLiteral("The upload ended early") : reason);
        return CURL_READFUNC_ABORT;
    }
    exchange->m_bodyPaused = true;
    return CURL_READFUNC_PAUSE;
}

int HttpExchange::onProgress(void *self, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow)
{
    auto *exchange = static_cast<HttpExchange *>(self);
    if (exchange->m_done || exchange->m_failure != Failure::none || exchange->m_request.cancellation.isCancelled())
        return 1;
    if (downNow != exchange->m_lastDown) {
        exchange->m_lastDown = downNow;
        exchange->moved();
    }
    if (upNow != exchange->m_lastUp) {
        exchange->m_lastUp = upNow;
        exchange->moved();
        if (exchange->m_hooks.uploadProgress && exchange->m_request.body)
            exchange->m_hooks.uploadProgress(upNow, exchange->m_bodyTotal.value_or(-1));
    }
    return 0;
}

void HttpExchange::moved()
{
    m_stall.start(m_limits.stallTimeoutMs);
}

void HttpExchange::completed(int code)
{
    if (m_done)
        return;
    if (m_request.cancellation.isCancelled()) {
        m_cancelled = true;
        finish();
        return;
    }
    if (m_failure != Failure::none) {
        finish(); // what a callback noted
        return;
    }
    const QString curlSays = m_curlError[0] ? QString::fromUtf8(m_curlError) : QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
    switch (CURLcode(code)) {
    case CURLE_OK:
        if (!m_head->complete) {
            // Every line that came was well-formed (else it would have been
            // refused): the head was cut short, not malformed.
            stop(Failure::closed, QStringLiteral("The connection ended before the answer's head was whole"));
            return;
        }
        if (m_chunks && m_chunks->status() != HttpChunkedDecoder::Status::done) {
            // curl's reader saw an end where ours did not.
            stop(Failure::malformed, notHttp);
            return;
        }
        if (m_closeDelimited && m_url.startsWith("https:") && !m_closeNotified) {
            stop(Failure::closed, QStringLiteral("The connection ended without TLS's close notify before the answer was known to be whole"));
            return;
        }
        if (m_hooks.uploadProgress && m_request.body && m_bodyTotal && m_lastUp < *m_bodyTotal && m_bodyRead == *m_bodyTotal)
            m_hooks.uploadProgress(*m_bodyTotal, *m_bodyTotal);
        m_failure = Failure::none;
        finish();
        return;
    case CURLE_GOT_NOTHING:
        stop(Failure::closed, QStringLiteral("The server closed the connection without answering"));
        return;
    case CURLE_PARTIAL_FILE:
        stop(Failure::closed, QStringLiteral("The server closed the connection before the answer was whole"));
        return;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // curl reports broken chunk framing as a receive error too.
        if (curlSays.contains(QLatin1String("chunked-encoding")))
            stop(Failure::malformed, notHttp);
        else if (m_answerStarted)
            stop(Failure::closed, QStringLiteral("The connection broke before the answer was whole"));
        else
            stop(Failure::connection, connectionFailure(code, curlSays));
        return;
    case CURLE_OUT_OF_MEMORY:
        // What curl cannot hold of an answer is a header line past its own
        // limit (100 KiB), which is past ours too; it was never short of memory.
        if (m_answerStarted || !m_head->complete)
            stop(Failure::tooLarge, headLargerThan(m_limits.maxHeadBytes));
        else
            stop(Failure::connection, QStringLiteral("The answer could not be read"));
        return;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
        stop(Failure::connection, connectionFailure(code, curlSays));
        return;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
        stop(Failure::malformed, notHttp);
        return;
    case CURLE_FILESIZE_EXCEEDED:
        stop(Failure::tooLarge, largerThan(m_limits.maxAnswerBytes));
        return;
    case CURLE_OPERATION_TIMEDOUT:
        stop(Failure::timedOut, QStringLiteral("Operation timed out"));
        return;
    case CURLE_URL_MALFORMAT:
        stop(Failure::invalidRequest, QStringLiteral("The request cannot be sent"));
        return;
    default:
        stop(Failure::connection, curlSays);
        return;
    }
}

// With a proxy in the way, the proxy is what could not be reached: named by
// host and port, never with what else its setting holds (a password).
QString HttpExchange::connectionFailure(int code, const QString &curlSays) const
{
    if (!m_proxy)
        return curlSays;
    long osError = 0;
    if (m_easy)
        curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &osError);
    const QString reason = osError != 0 ? QString::fromLocal8Bit(std::strerror(int(osError)))
                                        : QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
    return QStringLiteral("Could not reach the proxy %1 (%2)").arg(m_proxy->name, reason);
}

void HttpExchange::abandon()
{
    if (m_done)
        return;
    m_cancelled = true;
    finish();
}

void HttpExchange::note(Failure failure, const QString &detail)
{
    if (m_failure != Failure::none)
        return;
    m_failure = failure;
    m_detail = detail;
}

void HttpExchange::stop(Failure failure, const QString &detail)
{
    if (m_done)
        return;
    m_failure = failure;
    m_detail = detail;
    finish();
}

void HttpExchange::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_stall.stop();
    m_overall.stop();
    release();
    // Queued: the caller resumes on a later turn of the event loop, never
    // inside one of this object's own slots or curl's callbacks.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
}

void HttpExchange::release()
{
    if (m_cancelRegistration != 0) {
        m_request.cancellation.removeCallback(m_cancelRegistration);
        m_cancelRegistration = 0;
    }
    // The caller's device may be gone by the time this object is.
    if (QIODevice *body = std::exchange(m_request.body, nullptr))
        QObject::disconnect(body, nullptr, this, nullptr);
    if (m_easy) {
        CurlMulti::forThisThread().discard(std::exchange(m_easy, nullptr), std::exchange(m_headerList, nullptr));
    } else if (m_headerList) {
        curl_slist_free_all(std::exchange(m_headerList, nullptr));
    }
}
