#pragma once

#include "Models/StorageKind.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

// An object stored for recognition: its presigned download link, when the link
// stops working, the key as given to the upload and the service holding it.
struct AudioObjectRef {
    QUrl url;
    QDateTime expiresAt;
    QString objectKey;
    StorageKind kind = StorageKind::volcengineTOS;

    friend bool operator==(const AudioObjectRef &, const AudioObjectRef &) = default;
};
