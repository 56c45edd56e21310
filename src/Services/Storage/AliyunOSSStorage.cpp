/*
 * Uploads, links and deletes objects in an OSS bucket over HTTPS. Uploads and deletions check the
 * credentials, then pass through send, which signs the request and turns a non-2xx answer into a
 * StorageError. After a successful PUT, upload hands over to the base class, which calls back for
 * the presigned link and removes the object if that fails. Header and link signatures share the
 * same resource string and signing step; the clock is injected because both sign a time.
 */
#include "Services/Storage/AliyunOSSStorage.h"

#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Services/Storage/StorageSupport.h"

#include <QFile>
#include <QStringList>

#include <optional>

AliyunOSSStorage::AliyunOSSStorage(OSSConfig config, qint64 presignExpirySeconds,
                                   std::shared_ptr<StorageHttpSession> session, StorageClock clock)
    : m_config(std::move(config)), m_presignExpirySeconds(presignExpirySeconds), m_session(std::move(session)),
      m_clock(std::move(clock))
{
}

QString AliyunOSSStorage::serviceDomain() { return QStringLiteral("aliyuncs.com"); }

QString AliyunOSSStorage::host() const
{
    const QString region = m_config.region.startsWith(QLatin1String("oss-")) ? m_config.region
                                                                              : QStringLiteral("oss-") + m_config.region;
    return m_config.bucket + QLatin1Char('.') + region + QLatin1Char('.') + serviceDomain();
}

// Uses the key as given, not percent-encoded, although the URL carries the encoded path: OSS signs
// the decoded name.
QString AliyunOSSStorage::canonicalizedResource(const QString &objectKey) const
{
    return QLatin1Char('/') + m_config.bucket + QLatin1Char('/') + objectKey;
}

// The result is Base64 and may hold "+", "/" and "=", so a caller putting it in a query has to
// encode it.
QString AliyunOSSStorage::sign(const QString &stringToSign) const
{
    return QString::fromLatin1(StorageSupport::hmacSHA1(m_config.accessKeySecret.toUtf8(), stringToSign).toBase64());
}

// Runs before a file is opened or a request built. presignedURL and send don't repeat the check,
// so a new public operation has to call it itself.
void AliyunOSSStorage::checkUsable() const
{
    // A key with a line break would split the Authorization header.
    if (!m_config.isComplete() || !StorageSupport::isHeaderSafe(m_config.accessKeyId)
        || !StorageSupport::isHeaderSafe(m_config.accessKeySecret))
        throw StorageError::incompleteConfiguration(StorageKind::aliyunOSS);
}

QUrl AliyunOSSStorage::objectURL(const QString &objectKey) const
{
    const QString h = host();
    const QUrl url(QStringLiteral("https://") + h + QLatin1Char('/') + StorageSupport::encodePath(objectKey),
                   QUrl::StrictMode);
    // Comparing the parsed host with the intended one catches a bucket or region that changes the
    // URL's structure: a bucket "a/b" would leave "a" as the host. QUrl lowercases hosts, hence
    // toLower.
    if (!StorageSupport::isValidHostName(h) || !url.isValid() || url.host() != h.toLower())
        throw StorageError::invalidEndpoint(h);
    return url;
}

QUrl AliyunOSSStorage::presignedURL(const QString &objectKey) const
{
    const QUrl base = objectURL(objectKey);
    // An absolute Unix time in seconds, not a lifetime: signing at 1,700,000,000 with 3,600 s
    // gives 1,700,003,600. The signed string and the query must carry this same number.
    const qint64 expires = m_clock().toSecsSinceEpoch() + m_presignExpirySeconds;
    // The two empty entries keep the places of Content-MD5 and Content-Type; dropping them would
    // shift the lines and the signature would not match.
    const QString stringToSign = QStringList{QStringLiteral("GET"), QString(), QString(), QString::number(expires),
                                             canonicalizedResource(objectKey)}
                                     .join(QLatin1Char('\n'));
    const QString link = base.toString(QUrl::FullyEncoded) + QStringLiteral("?OSSAccessKeyId=")
                         + StorageSupport::rfc3986(m_config.accessKeyId) + QStringLiteral("&Expires=")
                         + QString::number(expires) + QStringLiteral("&Signature=")
                         + StorageSupport::rfc3986(sign(stringToSign));
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        throw StorageError::presignFailed(L10nRuntime::text(L10nKeys::Reason::invalidURL));
    return url;
}

// The text arguments are taken by value because the coroutine may resume after the caller's own
// are gone. `body` is only a pointer: its device must stay open until the task ends.
QCoro::Task<void> AliyunOSSStorage::send(QByteArray method, QString objectKey, QString contentType, QIODevice *body,
                                         CancellationToken cancellation)
{
    const QUrl url = objectURL(objectKey);
    // Read once and used for both the signed string and the Date header; two clock readings could
    // differ and spoil the signature.
    const QString date = StorageSupport::rfc1123(m_clock());
    const QString stringToSign = QStringList{QString::fromLatin1(method), QString(), contentType, date,
                                             canonicalizedResource(objectKey)}
                                     .join(QLatin1Char('\n'));
    StorageHttpSession::Request request;
    request.method = method;
    request.url = url;
    // An empty type sends no header, yet its empty line stays in the signed string.
    if (!contentType.isEmpty())
        request.headers.append({"Content-Type", contentType.toUtf8()});
    request.headers.append({"Date", date.toUtf8()});
    request.headers.append({"Authorization", (QStringLiteral("OSS ") + m_config.accessKeyId + QLatin1Char(':')
                                              + sign(stringToSign))
                                                 .toUtf8()});
    request.body = body;
    request.cancellation = std::move(cancellation);
    auto sent = m_session->send(std::move(request));
    const StorageHttpSession::Response response = co_await sent;
    // Redirects count as failures too: a 301 ends here just like a 403.
    if (response.status < 200 || response.status > 299)
        throw StorageSupport::mapHTTPError(response.status, response.body, m_config.bucket);
}

QCoro::Task<AudioObjectRef> AliyunOSSStorage::upload(QString filePath, QString objectKey, QString contentType,
                                                     CancellationToken cancellation)
{
    checkUsable();
    // Lives in the coroutine's frame, so it stays open while the PUT is suspended.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError::fileReadFailed(file.errorString());
    auto put = send("PUT", objectKey, contentType, &file, std::move(cancellation));
    co_await put;
    file.close();

    auto publishing = publishUploaded(objectKey, [this, objectKey] { return presignedURL(objectKey); }, m_clock,
                                      m_presignExpirySeconds);
    co_return co_await std::move(publishing);
}

QCoro::Task<void> AliyunOSSStorage::deleteObject(QString objectKey)
{
    checkUsable();
    // Without a token argument send takes its default one, so a caller has no means of cancelling
    // a deletion.
    auto removal = send("DELETE", objectKey, QString(), nullptr);
    co_await removal;
}
