#pragma once

#include "Models/Cloud/OSSConfig.h"
#include "Models/Cloud/StorageKindRawValue.h"
#include "Models/Cloud/TOSConfig.h"

#include <QStringList>

#include <nlohmann/json_fwd.hpp>

// The object storage the Doubao back end uploads audio to. Both credential
// sets are kept whatever the kind.
struct StorageSettings {
    StorageKind kind = StorageKind::volcengineTOS;
    OSSConfig oss;
    TOSConfig tos;
    qint64 presignExpirySeconds = 3600;

    // The selected kind's credentials are complete.
    bool isConfigured() const;
    // Fixed (untranslated) names of the selected kind's empty required fields.
    QStringList missingFields() const;
    // The presigned-link validity: the stored value limited to 300 … 86400.
    qint64 clampedPresignExpiry() const;

    friend bool operator==(const StorageSettings &, const StorageSettings &) = default;
};

// Every key written, secrets as ""; every key required on read, kind one of
// "volcengine-tos" and "aliyun-oss".
void to_json(nlohmann::json &j, const StorageSettings &settings);
void from_json(const nlohmann::json &j, StorageSettings &settings);
