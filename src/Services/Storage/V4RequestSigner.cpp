/*
 * Builds the pieces of a V4-style signature as plain text, without reading a clock or touching the
 * network. A caller makes the canonical request, hashes it into the string to sign, signs that
 * with a key derived from the secret, and puts the result into the Authorization value or a query.
 * Date, region and header list are passed in at several steps and must be the same each time, or
 * the server computes another signature.
 */
#include "Services/Storage/V4RequestSigner.h"

#include "Services/Storage/StorageSupport.h"

#include <QStringList>

#include <algorithm>

V4RequestSigner::Scheme V4RequestSigner::tos()
{
    return {QStringLiteral("TOS4-HMAC-SHA256"), QString(), QStringLiteral("tos"), QStringLiteral("request")};
}

// Keeps the order of the list, for example "host;x-tos-date"; canonicalRequest writes the header
// lines in that same order.
QString V4RequestSigner::signedHeaders(const Headers &headers)
{
    QStringList names;
    for (const auto &header : headers)
        names.append(header.first);
    return names.join(QLatin1Char(';'));
}

QString V4RequestSigner::canonicalQuery(QList<std::pair<QString, QString>> parameters)
{
    for (auto &[name, value] : parameters) {
        name = StorageSupport::rfc3986(name);
        value = StorageSupport::rfc3986(value);
    }
    // Sorted after encoding, because the order has to hold for the encoded text. Pairs compare by
    // name first and by value when the names are equal.
    std::stable_sort(parameters.begin(), parameters.end());
    QStringList pairs;
    for (const auto &[name, value] : parameters)
        pairs.append(name + QLatin1Char('=') + value);
    return pairs.join(QLatin1Char('&'));
}

QString V4RequestSigner::canonicalRequest(const QString &method, const QString &canonicalPath,
                                          const QString &canonicalQuery, const Headers &headers,
                                          const QString &payloadHash)
{
    QString canonicalHeaders;
    // Each header line brings its own line break, and the join below adds one more; that gives the
    // blank line between the headers and the signed names.
    for (const auto &header : headers)
        canonicalHeaders += header.first + QLatin1Char(':') + header.second + QLatin1Char('\n');
    return QStringList{method, canonicalPath, canonicalQuery, canonicalHeaders, signedHeaders(headers), payloadHash}.join(
        QLatin1Char('\n'));
}

QString V4RequestSigner::credentialScope(const QString &dateStamp, const QString &region) const
{
    return QStringList{dateStamp, region, m_scheme.service, m_scheme.terminator}.join(QLatin1Char('/'));
}

QString V4RequestSigner::stringToSign(const QString &amzDate, const QString &scope, const QString &canonicalRequest) const
{
    return QStringList{m_scheme.algorithm, amzDate, scope, StorageSupport::sha256Hex(canonicalRequest)}.join(
        QLatin1Char('\n'));
}

QString V4RequestSigner::signature(const QString &secret, const QString &dateStamp, const QString &region,
                                   const QString &stringToSign) const
{
    using StorageSupport::hmacSHA256;
    // Each step's raw digest, not its hex form, is the key of the next. Date, region, service and
    // terminator follow the order of credentialScope, so the key is good only for that scope.
    const QByteArray kDate = hmacSHA256((m_scheme.keyPrefix + secret).toUtf8(), dateStamp);
    const QByteArray kRegion = hmacSHA256(kDate, region);
    const QByteArray kService = hmacSHA256(kRegion, m_scheme.service);
    const QByteArray kSigning = hmacSHA256(kService, m_scheme.terminator);
    return StorageSupport::hex(hmacSHA256(kSigning, stringToSign));
}

QString V4RequestSigner::authorization(const QString &accessKeyId, const QString &scope, const QString &signedHeaders,
                                       const QString &signature) const
{
    return m_scheme.algorithm + QStringLiteral(" Credential=") + accessKeyId + QLatin1Char('/') + scope
           + QStringLiteral(", SignedHeaders=") + signedHeaders + QStringLiteral(", Signature=") + signature;
}
