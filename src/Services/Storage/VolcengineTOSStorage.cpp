/*
 * Stores audio objects in a TOS bucket by signing requests locally and sending them through the
 * shared HTTP session. An upload checks the configuration, hashes the file, works out the host,
 * signs and sends a PUT, and then hands publishUploaded a function that makes the presigned
 * download link. A deletion takes the same path with an empty body. Host, region and clock feed
 * both the signed text and the request itself, so the two must be built from the same values.
 */
#include "Services/Storage/VolcengineTOSStorage.h"

#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Services/Storage/StorageSupport.h"

#include <QFile>

#include <optional>
#include <system_error>

namespace {
constexpr qint64 hashChunkSize = 1024 * 1024;
}

VolcengineTOSStorage::VolcengineTOSStorage(TOSConfig config, qint64 presignExpirySeconds,
                                           std::shared_ptr<StorageHttpSession> session, StorageClock clock)
    : m_config(std::move(config)), m_presignExpirySeconds(presignExpirySeconds), m_session(std::move(session)),
      m_clock(std::move(clock))
{
}

QString VolcengineTOSStorage::serviceDomain() { return QStringLiteral("volces.com"); }

QString VolcengineTOSStorage::signingRegion() const
{
    // "tos-cn-beijing" gives "cn-beijing", and a region without the prefix stays as it is.
    // endpoint() adds "tos-" itself, so either spelling leads to the same host name.
    return m_config.region.startsWith(QLatin1String("tos-")) ? m_config.region.mid(4) : m_config.region;
}

VolcengineTOSStorage::Endpoint VolcengineTOSStorage::endpoint() const
{
    Endpoint result{QStringLiteral("https"), {}};
    if (const auto override = m_config.sanitizedEndpoint()) {
        const QUrl url(*override, QUrl::StrictMode);
        // With a scheme, only the host part of the address is used. Without one, the text is taken
        // whole as the host, so a path or port in it fails the host name check below.
        if (override->contains(QLatin1String("://"))) {
            // Audio and signatures travel only over TLS.
            if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
                throw StorageError::invalidEndpoint(*override);
            result.host = url.host();
        } else {
            result.host = *override;
        }
    } else {
        result.host = m_config.bucket + QStringLiteral(".tos-") + signingRegion() + QLatin1Char('.') + serviceDomain();
    }
    // Covers both branches: bucket and region are typed by the user as well and become part of the
    // host.
    if (!StorageSupport::isValidHostName(result.host))
        throw StorageError::invalidEndpoint(result.host);
    return result;
}

void VolcengineTOSStorage::checkUsable() const
{
    // A key with a line break would split the Authorization header.
    if (!m_config.isComplete() || !StorageSupport::isHeaderSafe(m_config.accessKeyId)
        || !StorageSupport::isHeaderSafe(m_config.secretAccessKey))
        throw StorageError::incompleteConfiguration(StorageKind::volcengineTOS);
}

VolcengineTOSStorage::SignedRequest VolcengineTOSStorage::signedRequest(const QByteArray &method,
                                                                        const QString &objectKey,
                                                                        const QString &payloadHash,
                                                                        const Endpoint &endpoint,
                                                                        const QString &contentType) const
{
    // The same encoded path goes into the URL and into the canonical request; encoding it
    // differently in one of them would break the signature.
    const QString path = QLatin1Char('/') + StorageSupport::encodePath(objectKey);
    const QUrl url(endpoint.scheme + QStringLiteral("://") + endpoint.host + path, QUrl::StrictMode);
    if (!url.isValid())
        throw StorageError::invalidEndpoint(endpoint.host);

    // The clock is read once. Two readings around midnight UTC could give a date and a day stamp
    // that disagree.
    const QDateTime now = m_clock();
    const QString date = StorageSupport::amzDate(now);
    const QString stamp = StorageSupport::dateStamp(now);
    // Names are lower-case and appended in alphabetical order, as the signer expects its headers
    // already sorted; a new one has to go in at its place.
    V4RequestSigner::Headers headers;
    if (!contentType.isEmpty())
        headers.append({QStringLiteral("content-type"), contentType});
    // Signed but not put in the outgoing list below, since the host is already part of the
    // request's URL.
    headers.append({QStringLiteral("host"), endpoint.host});
    headers.append({QStringLiteral("x-tos-content-sha256"), payloadHash});
    headers.append({QStringLiteral("x-tos-date"), date});

    SignedRequest out;
    out.canonicalRequest = V4RequestSigner::canonicalRequest(QString::fromLatin1(method), path, QString(), headers,
                                                             payloadHash);
    const QString scope = m_signer.credentialScope(stamp, signingRegion());
    const QString signature = m_signer.signature(m_config.secretAccessKey, stamp, signingRegion(),
                                                 m_signer.stringToSign(date, scope, out.canonicalRequest));
    out.request.method = method;
    out.request.url = url;
    // Sent under the same condition as it was signed, so the signed names never include a header
    // that is left out.
    if (!contentType.isEmpty())
        out.request.headers.append({"Content-Type", contentType.toUtf8()});
    out.request.headers.append({"X-Tos-Date", date.toUtf8()});
    out.request.headers.append({"X-Tos-Content-Sha256", payloadHash.toUtf8()});
    out.request.headers.append(
        {"Authorization",
         m_signer.authorization(m_config.accessKeyId, scope, V4RequestSigner::signedHeaders(headers), signature)
             .toUtf8()});
    return out;
}

// Makes the link without any network traffic. The signature covers the whole query except itself,
// so it is computed first and appended last.
QUrl VolcengineTOSStorage::presignedURL(const QString &objectKey, const Endpoint &endpoint) const
{
    const QDateTime now = m_clock();
    const QString date = StorageSupport::amzDate(now);
    const QString stamp = StorageSupport::dateStamp(now);
    const QString scope = m_signer.credentialScope(stamp, signingRegion());
    QList<std::pair<QString, QString>> parameters{
        {QStringLiteral("X-Tos-Algorithm"), m_signer.scheme().algorithm},
        {QStringLiteral("X-Tos-Credential"), m_config.accessKeyId + QLatin1Char('/') + scope},
        {QStringLiteral("X-Tos-Date"), date},
        {QStringLiteral("X-Tos-Expires"), QString::number(m_presignExpirySeconds)},
        {QStringLiteral("X-Tos-SignedHeaders"), QStringLiteral("host")},
    };
    // This one string is both signed and placed in the URL, which keeps order and encoding
    // identical.
    const QString query = V4RequestSigner::canonicalQuery(parameters);
    const QString path = QLatin1Char('/') + StorageSupport::encodePath(objectKey);
    // Only the host is signed, so whoever opens the link needs no special headers. The fixed text
    // stands where a payload hash would be.
    const QString canonicalRequest = V4RequestSigner::canonicalRequest(
        QStringLiteral("GET"), path, query, {{QStringLiteral("host"), endpoint.host}}, QStringLiteral("UNSIGNED-PAYLOAD"));
    const QString signature = m_signer.signature(m_config.secretAccessKey, stamp, signingRegion(),
                                                 m_signer.stringToSign(date, scope, canonicalRequest));
    const QUrl url(endpoint.scheme + QStringLiteral("://") + endpoint.host + path + QLatin1Char('?') + query
                       + QStringLiteral("&X-Tos-Signature=") + StorageSupport::rfc3986(signature),
                   QUrl::StrictMode);
    if (!url.isValid())
        throw StorageError::presignFailed(L10nRuntime::text(L10nKeys::Reason::invalidURL));
    return url;
}

// Makes a status outside 200 to 299 an exception; upload and deleteObject can then treat a normal
// return as success.
QCoro::Task<void> VolcengineTOSStorage::send(StorageHttpSession::Request request)
{
    auto sent = m_session->send(std::move(request));
    const StorageHttpSession::Response response = co_await sent;
    if (response.status < 200 || response.status > 299)
        throw StorageSupport::mapHTTPError(response.status, response.body, m_config.bucket);
}

QCoro::Task<AudioObjectRef> VolcengineTOSStorage::upload(QString filePath, QString objectKey, QString contentType,
                                                         CancellationToken cancellation)
{
    checkUsable();
    // Hashing opens the path separately, so this file is still at its start when the session
    // streams it.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError::fileReadFailed(file.errorString());
    // Hashed in chunks, then streamed: the file is never held in memory whole.
    QString payloadHash;
    try {
        payloadHash = StorageSupport::sha256HexOfFile(filePath, hashChunkSize);
    } catch (const std::system_error &error) {
        throw StorageError::fileReadFailed(QString::fromLocal8Bit(error.code().message()));
    }
    const Endpoint target = endpoint();
    SignedRequest put = signedRequest("PUT", objectKey, payloadHash, target, contentType);
    // The request holds only a pointer: the file has to stay open in this coroutine's frame until
    // the send has finished.
    put.request.body = &file;
    put.request.cancellation = std::move(cancellation);
    auto sent = send(std::move(put.request));
    co_await sent;
    file.close();

    // The link is signed when publishUploaded calls the function, so its date is that of the call.
    // The function uses this object, which must still exist then.
    auto publishing = publishUploaded(
        objectKey, [this, objectKey, target] { return presignedURL(objectKey, target); }, m_clock,
        m_presignExpirySeconds);
    co_return co_await std::move(publishing);
}

QCoro::Task<void> VolcengineTOSStorage::deleteObject(QString objectKey)
{
    checkUsable();
    const Endpoint target = endpoint();
    // A DELETE has no body, so the hash of the empty text is signed, and no content type is given.
    // The request keeps its default token and cannot be cancelled.
    SignedRequest removal = signedRequest("DELETE", objectKey, StorageSupport::sha256Hex(QString()), target, {});
    auto sent = send(std::move(removal.request));
    co_await sent;
}
