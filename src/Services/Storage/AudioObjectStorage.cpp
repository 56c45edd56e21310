/*
 * Finishes an upload for a concrete store: makes the link through the callback, then fills in the
 * reference, or deletes the object and reports why no link could be made.
 */
#include "Services/Storage/AudioObjectStorage.h"

#include "Services/Storage/StorageError.h"

#include <optional>

QCoro::Task<AudioObjectRef> AudioObjectStorage::publishUploaded(QString objectKey, std::function<QUrl()> presign,
                                                                StorageClock clock, qint64 expirySeconds)
{
    AudioObjectRef ref;
    std::optional<StorageError> presignError;
    try {
        ref.url = presign();
    } catch (const StorageError &error) {
        presignError = error;
    }
    // C++ forbids co_await inside a catch handler, so the error is copied out and the deletion
    // awaited here.
    if (presignError) {
        // No link means the object is of no use to anyone: take it out again.
        try {
            // A StorageError from the deletion is dropped so the caller gets the presign error.
            auto removal = deleteObject(objectKey);
            co_await removal;
        } catch (const StorageError &) {
        }
        throw *presignError;
    }
    ref.expiresAt = clock().addSecs(expirySeconds);
    ref.objectKey = objectKey;
    ref.kind = kind();
    co_return ref;
}
