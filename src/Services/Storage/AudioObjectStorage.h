#pragma once

#include "Foundation/CancellationToken.h"
#include "Services/Storage/AudioObjectRef.h"
#include "Services/Storage/StorageClock.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

// A bucket the recognition audio is put into so the recognition service can
// fetch it through a time-limited link. Every failure is a StorageError.
// The store must outlive the tasks it returns.
class AudioObjectStorage
{
public:
    virtual ~AudioObjectStorage() = default;

    virtual StorageKind kind() const = 0;
    // Streams the local file into the bucket under `objectKey` and returns a
    // presigned GET link to it. Cancelling stops the upload at once
    // (CancellationError).
    virtual QCoro::Task<AudioObjectRef> upload(QString filePath, QString objectKey, QString contentType,
                                               CancellationToken cancellation) = 0;
    virtual QCoro::Task<void> deleteObject(QString objectKey) = 0;

protected:
    // The reference to an object just put into the bucket, its link made by
    // `presign` and valid `expirySeconds` from now. When no link can be made
    // the object is of no use to anyone: it is deleted again and the
    // presignFailed error thrown.
    QCoro::Task<AudioObjectRef> publishUploaded(QString objectKey, std::function<QUrl()> presign, StorageClock clock,
                                                qint64 expirySeconds);
};
