#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The four-step HMAC-SHA256 request signature (canonical request, string to
// sign, derived key, signature) under configurable names, so one signer serves
// TOS ("TOS4-HMAC-SHA256", no key prefix, "request") and can be checked against
// the published vectors of the same algorithm under its original names.
class V4RequestSigner
{
public:
    struct Scheme {
        QString algorithm;
        QString keyPrefix;
        QString service;
        QString terminator;
    };
    // Lower-case name and value, in canonical order.
    using Headers = QList<std::pair<QString, QString>>;

    explicit V4RequestSigner(Scheme scheme) : m_scheme(std::move(scheme)) {}

    static Scheme tos();

    const Scheme &scheme() const { return m_scheme; }

    static QString signedHeaders(const Headers &headers);
    // Names and values percent-encoded, sorted by name then value, joined by "&".
    static QString canonicalQuery(QList<std::pair<QString, QString>> parameters);
    static QString canonicalRequest(const QString &method, const QString &canonicalPath, const QString &canonicalQuery,
                                    const Headers &headers, const QString &payloadHash);
    QString credentialScope(const QString &dateStamp, const QString &region) const;
    QString stringToSign(const QString &amzDate, const QString &scope, const QString &canonicalRequest) const;
    QString signature(const QString &secret, const QString &dateStamp, const QString &region,
                      const QString &stringToSign) const;
    QString authorization(const QString &accessKeyId, const QString &scope, const QString &signedHeaders,
                          const QString &signature) const;

private:
    Scheme m_scheme;
};
