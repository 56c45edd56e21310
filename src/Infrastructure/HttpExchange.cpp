#include "Infrastructure/HttpExchange.h"

#include <QCoroSignal>
#include <QIODevice>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// Bytes of the request body kept queued in the socket: enough to keep the
// connection busy, little enough that a 500 MiB upload stays flat in memory.
constexpr qint64 sendWindow = 256 * 1024;
constexpr qint64 readChunk = 64 * 1024;
constexpr qsizetype maxHeadBytes = 64 * 1024;
constexpr qsizetype maxLineBytes = 8 * 1024;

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

bool isNamed(const QByteArray &name, const char *wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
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

std::optional<qint64> hexadecimal(QByteArrayView text)
{
    const QByteArray trimmed = text.trimmed().toByteArray();
    if (trimmed.isEmpty() || trimmed.size() > 15)
        return std::nullopt;
    for (const char c : trimmed)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 16);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

void HttpExchange::LaterDelete::operator()(HttpExchange *exchange) const
{
    // Nothing may resume a caller that is gone.
    QObject::disconnect(exchange, nullptr, nullptr, nullptr);
    exchange->m_done = true;
    if (exchange->m_socket) {
        QObject::disconnect(exchange->m_socket, nullptr, exchange, nullptr);
        exchange->m_socket->abort();
    }
    exchange->m_stall.stop();
    exchange->m_overall.stop();
    exchange->deleteLater();
}

HttpExchange::HttpExchange(Request request, Limits limits, Hooks hooks)
    : m_request(std::move(request)), m_limits(limits), m_hooks(std::move(hooks))
{
    m_stall.setSingleShot(true);
    m_overall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this,
            [this] { fail(Failure::stalled, QStringLiteral("No data moved on the connection in time")); });
    connect(&m_overall, &QTimer::timeout, this, [this] { fail(Failure::timedOut, QStringLiteral("Operation timed out")); });
}

HttpExchange::~HttpExchange() = default;

QCoro::Task<HttpExchange::Response> HttpExchange::send(Request request, Limits limits, Hooks hooks)
{
    std::unique_ptr<HttpExchange, LaterDelete> exchange(new HttpExchange(std::move(request), limits, std::move(hooks)));
    exchange->start();
    if (!exchange->m_done) {
        auto finishing = qCoro(exchange.get(), &HttpExchange::finished);
        co_await finishing;
    }
    if (exchange->m_failure != Failure::none)
        throw Error(exchange->m_failure, exchange->m_detail);
    co_return std::move(exchange->m_response);
}

void HttpExchange::start()
{
    const QUrl &url = m_request.url;
    const QString scheme = url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    bool usable = url.isValid() && (tls || scheme == QLatin1String("http")) && !url.host().isEmpty()
                  && isToken(m_request.method);
    for (const auto &[name, value] : m_request.headers)
        usable = usable && isToken(name) && isSafeValue(value);
    if (!usable) {
        fail(Failure::invalidRequest, QStringLiteral("The request cannot be sent"));
        return;
    }
    if (m_request.body)
        m_bodyTotal = std::max<qint64>(0, m_request.body->size() - m_request.body->pos());

    if (tls) {
        if (!QSslSocket::supportsSsl()) {
            fail(Failure::connection, QStringLiteral("TLS is not available"));
            return;
        }
        auto *socket = new QSslSocket(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        configuration.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
        socket->setSslConfiguration(configuration);
        connect(socket, &QSslSocket::encrypted, this, &HttpExchange::onConnected);
        connect(socket, &QAbstractSocket::connected, this, [this] { m_stall.start(m_limits.stallTimeoutMs); });
        // Plain bytes count as written once encrypted; the window is kept on
        // what has really left for the network.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] {
            if (m_done)
                return;
            m_stall.start(m_limits.stallTimeoutMs);
            pumpBody();
        });
        m_socket = socket;
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QAbstractSocket::connected, this, &HttpExchange::onConnected);
    }
    connect(m_socket, &QIODevice::bytesWritten, this, &HttpExchange::onBytesWritten);
    connect(m_socket, &QIODevice::readyRead, this, &HttpExchange::onReadable);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::onSocketError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpExchange::onEndOfStream);

    m_stall.start(m_limits.stallTimeoutMs);
    m_overall.start(m_limits.overallTimeoutMs);
    const QString host = url.host(QUrl::FullyEncoded);
    const auto port = quint16(url.port(tls ? 443 : 80));
    if (tls)
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

void HttpExchange::onConnected()
{
    if (m_done || m_connected)
        return;
    m_connected = true;
    m_stall.start(m_limits.stallTimeoutMs);

    const QUrl &url = m_request.url;
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray head = m_request.method + ' ' + target + " HTTP/1.1\r\n";
    const bool hostGiven = std::any_of(m_request.headers.cbegin(), m_request.headers.cend(),
                                       [](const auto &header) { return isNamed(header.first, "Host"); });
    if (!hostGiven) {
        QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
        if (host.contains(':'))
            host = '[' + host + ']';
        const int defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
        if (url.port() != -1 && url.port() != defaultPort)
            host += ':' + QByteArray::number(url.port());
        head += "Host: " + host + "\r\n";
    }
    for (const auto &[name, value] : m_request.headers) {
        if (isNamed(name, "Content-Length") || isNamed(name, "Connection") || isNamed(name, "Transfer-Encoding"))
            continue;
        head += name + ": " + value + "\r\n";
    }
    const QByteArray method = m_request.method.toUpper();
    if (m_request.body || method == "POST" || method == "PUT" || method == "PATCH")
        head += "Content-Length: " + QByteArray::number(m_bodyTotal) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_headBytes = head.size();
    m_socket->write(head);
    pumpBody();
}

void HttpExchange::pumpBody()
{
    // Nothing of the body goes before the head (the TLS handshake reports
    // written bytes too).
    if (m_done || !m_connected || !m_request.body)
        return;
    const auto backlog = [this] {
        const auto *tls = qobject_cast<QSslSocket *>(m_socket);
        return m_socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    };
    while (m_bodyQueued < m_bodyTotal && backlog() < sendWindow) {
        const QByteArray chunk = m_request.body->read(std::min(readChunk, m_bodyTotal - m_bodyQueued));
        if (chunk.isEmpty()) {
            const QString reason = m_request.body->errorString();
            fail(Failure::bodyUnreadable, reason.isEmpty() ? QStringLiteral("The upload ended early") : reason);
            return;
        }
        m_socket->write(chunk);
        m_bodyQueued += chunk.size();
    }
}

void HttpExchange::onBytesWritten(qint64 written)
{
    if (m_done)
        return;
    m_written += written;
    m_stall.start(m_limits.stallTimeoutMs);
    progress();
    pumpBody();
}

void HttpExchange::progress()
{
    if (!m_hooks.uploadProgress || !m_request.body)
        return;
    m_hooks.uploadProgress(std::clamp<qint64>(m_written - m_headBytes, 0, m_bodyTotal), m_bodyTotal);
}

void HttpExchange::onReadable()
{
    if (m_done)
        return;
    m_in += m_socket->readAll();
    m_stall.start(m_limits.stallTimeoutMs);
    parse();
}

void HttpExchange::onSocketError()
{
    if (m_done)
        return;
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        onEndOfStream();
        return;
    }
    fail(Failure::connection, m_socket->errorString());
}

void HttpExchange::onEndOfStream()
{
    if (m_done)
        return;
    m_in += m_socket->readAll();
    if (!parse() || m_done)
        return;
    if (m_framing == Framing::untilClose) {
        succeed();
        return;
    }
    fail(Failure::closed, m_framing == Framing::head && m_in.isEmpty()
                              ? QStringLiteral("The server closed the connection without answering")
                              : QStringLiteral("The server closed the connection before the answer was whole"));
}

bool HttpExchange::deliver(QByteArrayView bytes)
{
    if (bytes.isEmpty() || !m_hooks.body || m_hooks.body(bytes))
        return true;
    fail(Failure::refused, QString());
    return false;
}

bool HttpExchange::parse()
{
    const auto malformed = [this] {
        fail(Failure::malformed, QStringLiteral("The answer is not HTTP"));
        return false;
    };
    while (!m_done) {
        switch (m_framing) {
        case Framing::head:
            if (!parseHead())
                return !m_done;
            break;
        case Framing::length:
        case Framing::chunkData: {
            const qint64 take = std::min<qint64>(m_remaining, m_in.size());
            if (!deliver(QByteArrayView(m_in).first(take)))
                return false;
            m_in.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return true;
            m_framing = m_framing == Framing::length ? Framing::done : Framing::chunkEnd;
            break;
        }
        case Framing::chunkSize: {
            const qsizetype end = m_in.indexOf("\r\n");
            if (end < 0)
                return m_in.size() <= maxLineBytes || malformed();
            const QByteArray line = m_in.left(end);
            m_in.remove(0, end + 2);
            const qsizetype extension = line.indexOf(';');
            const std::optional<qint64> size = hexadecimal(extension < 0 ? line : line.left(extension));
            if (!size)
                return malformed();
            m_remaining = *size;
            m_framing = *size == 0 ? Framing::trailers : Framing::chunkData;
            break;
        }
        case Framing::chunkEnd:
            if (m_in.size() < 2)
                return true;
            if (!m_in.startsWith("\r\n"))
                return malformed();
            m_in.remove(0, 2);
            m_framing = Framing::chunkSize;
            break;
        case Framing::trailers: {
            const qsizetype end = m_in.indexOf("\r\n");
            if (end < 0)
                return m_in.size() <= maxLineBytes || malformed();
            m_in.remove(0, end + 2);
            if (end == 0)
                m_framing = Framing::done;
            break;
        }
        case Framing::untilClose:
            if (!deliver(m_in))
                return false;
            m_in.clear();
            return true;
        case Framing::done:
            succeed();
            return true;
        }
    }
    return !m_done || m_failure == Failure::none;
}

bool HttpExchange::parseHead()
{
    const qsizetype end = m_in.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_in.size() > maxHeadBytes || (m_in.size() >= 5 && !m_in.startsWith("HTTP/")))
            fail(Failure::malformed, QStringLiteral("The answer is not HTTP"));
        return false;
    }
    const QList<QByteArray> lines = m_in.left(end).split('\n');
    m_in.remove(0, end + 4);

    // "HTTP/1.x 200 reason"
    const QByteArray statusLine = lines.first().trimmed();
    const std::optional<qint64> status = statusLine.size() >= 12 && statusLine.startsWith("HTTP/1.") && statusLine[8] == ' '
                                             && (statusLine.size() == 12 || statusLine[12] == ' ')
                                             ? decimal(statusLine.mid(9, 3))
                                             : std::nullopt;
    if (!status || *status < 100) {
        fail(Failure::malformed, QStringLiteral("The answer is not HTTP"));
        return false;
    }
    Response response;
    response.status = int(*status);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) {
            fail(Failure::malformed, QStringLiteral("The answer is not HTTP"));
            return false;
        }
        response.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    if (response.status < 200) {
        // An interim answer ("100 Continue", hints); nothing was asked to switch protocols.
        if (response.status == 101)
            fail(Failure::malformed, QStringLiteral("The answer is not HTTP"));
        return !m_done;
    }

    std::optional<QByteArray> transferCoding;
    std::optional<qint64> length;
    bool lengthsDisagree = false;
    for (const auto &[name, value] : response.headers) {
        if (isNamed(name, "Transfer-Encoding")) {
            transferCoding = value.split(',').last().trimmed().toLower();
        } else if (isNamed(name, "Content-Length")) {
            const std::optional<qint64> given = decimal(value);
            lengthsDisagree = lengthsDisagree || !given || (length && *length != *given);
            length = given;
        }
    }
    m_response = std::move(response);
    const bool noBody = m_request.method.toUpper() == "HEAD" || m_response.status == 204 || m_response.status == 304;
    if (noBody) {
        m_framing = Framing::done;
    } else if (transferCoding) {
        m_framing = *transferCoding == "chunked" ? Framing::chunkSize : Framing::untilClose;
    } else if (length || lengthsDisagree) {
        if (lengthsDisagree) {
            fail(Failure::malformed, QStringLiteral("The answer is not HTTP"));
            return false;
        }
        m_remaining = *length;
        m_framing = *length == 0 ? Framing::done : Framing::length;
    } else {
        m_framing = Framing::untilClose;
    }
    return true;
}

void HttpExchange::succeed()
{
    m_failure = Failure::none;
    finish();
}

void HttpExchange::fail(Failure failure, const QString &detail)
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
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
    // Queued: the caller resumes on a later turn of the event loop, never
    // inside one of this object's own slots.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
}
