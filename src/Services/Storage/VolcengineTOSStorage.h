#pragma once

#include "Models/Cloud/TOSConfig.h"
#include "Services/Storage/AudioObjectStorage.h"
#include "Services/Storage/StorageClock.h"
#include "Services/Storage/StorageHttpSession.h"
#include "Services/Storage/V4RequestSigner.h"

#include <memory>

// A bucket in Volcengine TOS, signed with "TOS4-HMAC-SHA256": a header-signed
// PUT and DELETE and a presigned GET link with an unsigned payload.
class VolcengineTOSStorage : public AudioObjectStorage
{
public:
    struct Endpoint {
        QString scheme;
        QString host;
        friend bool operator==(const Endpoint &, const Endpoint &) = default;
    };

    VolcengineTOSStorage(TOSConfig config, qint64 presignExpirySeconds,
                         std::shared_ptr<StorageHttpSession> session = StorageHttpSession::shared(),
                         StorageClock clock = storageSystemNow);

    static QString serviceDomain();

    const TOSConfig &config() const { return m_config; }
    qint64 presignExpirySeconds() const { return m_presignExpirySeconds; }

    StorageKind kind() const override { return StorageKind::volcengineTOS; }
    QCoro::Task<AudioObjectRef> upload(QString filePath, QString objectKey, QString contentType,
                                       CancellationToken cancellation) override;
    QCoro::Task<void> deleteObject(QString objectKey) override;

    // The override's host (HTTPS only), else "<bucket>.tos-<region>.<domain>";
    // throws StorageError::invalidEndpoint for anything that is not a plain host name.
    Endpoint endpoint() const;
    // The region the signature is scoped to: as typed, less a leading "tos-"
    // (which belongs to the host name only).
    QString signingRegion() const;

    struct SignedRequest {
        StorageHttpSession::Request request;
        QString canonicalRequest;
    };
    SignedRequest signedRequest(const QByteArray &method, const QString &objectKey, const QString &payloadHash,
                                const Endpoint &endpoint, const QString &contentType) const;
    // Throws StorageError::presignFailed.
    QUrl presignedURL(const QString &objectKey, const Endpoint &endpoint) const;

private:
    void checkUsable() const;
    QCoro::Task<void> send(StorageHttpSession::Request request);

    TOSConfig m_config;
    qint64 m_presignExpirySeconds;
    std::shared_ptr<StorageHttpSession> m_session;
    StorageClock m_clock;
    V4RequestSigner m_signer{V4RequestSigner::tos()};
};
