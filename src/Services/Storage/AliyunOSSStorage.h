#pragma once

#include "Models/Cloud/OSSConfig.h"
#include "Services/Storage/AudioObjectStorage.h"
#include "Services/Storage/StorageClock.h"
#include "Services/Storage/StorageHttpSession.h"

#include <memory>

// A bucket in Aliyun OSS, signed with the OSS version 1 scheme (HMAC-SHA1):
// a signed PUT, a presigned GET link and a signed DELETE.
class AliyunOSSStorage : public AudioObjectStorage
{
public:
    AliyunOSSStorage(OSSConfig config, qint64 presignExpirySeconds,
                     std::shared_ptr<StorageHttpSession> session = StorageHttpSession::shared(),
                     StorageClock clock = storageSystemNow);

    static QString serviceDomain();

    const OSSConfig &config() const { return m_config; }
    qint64 presignExpirySeconds() const { return m_presignExpirySeconds; }

    StorageKind kind() const override { return StorageKind::aliyunOSS; }
    QCoro::Task<AudioObjectRef> upload(QString filePath, QString objectKey, QString contentType,
                                       CancellationToken cancellation) override;
    QCoro::Task<void> deleteObject(QString objectKey) override;

    // "<bucket>.oss-<region>.<domain>"; a region already starting with "oss-" is not prefixed again.
    QString host() const;
    QString canonicalizedResource(const QString &objectKey) const;
    QString sign(const QString &stringToSign) const;
    // The presigned GET link; throws StorageError::presignFailed.
    QUrl presignedURL(const QString &objectKey) const;

private:
    void checkUsable() const;
    QUrl objectURL(const QString &objectKey) const;
    QCoro::Task<void> send(QByteArray method, QString objectKey, QString contentType, QIODevice *body,
                           CancellationToken cancellation = CancellationToken::none());

    OSSConfig m_config;
    qint64 m_presignExpirySeconds;
    std::shared_ptr<StorageHttpSession> m_session;
    StorageClock m_clock;
};
