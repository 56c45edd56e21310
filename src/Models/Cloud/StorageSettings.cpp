/*
 * Chooses between the two credential sets by kind and converts the whole record to and from JSON.
 * For TOS, isConfigured() is true exactly when missingFields() is empty, because both test the
 * same four fields; a newly required field has to go into both. The expiry is stored as given and
 * limited only when clampedPresignExpiry() is called.
 */
#include "Models/Cloud/StorageSettings.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>

bool StorageSettings::isConfigured() const
{
    return kind == StorageKind::aliyunOSS ? oss.isComplete() : tos.isComplete();
}

QStringList StorageSettings::missingFields() const
{
    QStringList missing;
    // Any kind other than aliyunOSS counts as TOS, the same rule as in isConfigured().
    const bool isOSS = kind == StorageKind::aliyunOSS;
    const QString &id = isOSS ? oss.accessKeyId : tos.accessKeyId;
    const QString &secret = isOSS ? oss.accessKeySecret : tos.secretAccessKey;
    const QString &region = isOSS ? oss.region : tos.region;
    const QString &bucket = isOSS ? oss.bucket : tos.bucket;
    if (id.isEmpty())
        missing << QStringLiteral("AccessKeyId");
    // Only the secret has a different name in the two sets, so its label depends on the kind.
    if (secret.isEmpty())
        missing << (isOSS ? QStringLiteral("AccessKeySecret") : QStringLiteral("SecretAccessKey"));
    if (region.isEmpty())
        missing << QStringLiteral("Region");
    if (bucket.isEmpty())
        missing << QStringLiteral("Bucket");
    return missing;
}

qint64 StorageSettings::clampedPresignExpiry() const
{
    // 0 gives 300, 3600 stays and 100000 gives 86400. The explicit type is needed because the int
    // limits would not deduce to qint64.
    return std::clamp<qint64>(presignExpirySeconds, 300, 86400);
}

void to_json(nlohmann::json &j, const StorageSettings &settings)
{
    j = nlohmann::json::object();
    j["kind"] = settings.kind;
    j["oss"] = settings.oss;
    j["tos"] = settings.tos;
    j["presignExpirySeconds"] = settings.presignExpirySeconds;
}

void from_json(const nlohmann::json &j, StorageSettings &settings)
{
    using R = StorageSettings;
    static const JsonFields::FieldTable<R> fields{
        JsonFields::requiredField("kind", &R::kind),
        JsonFields::requiredField("oss", &R::oss),
        JsonFields::requiredField("tos", &R::tos),
        JsonFields::requiredField("presignExpirySeconds", &R::presignExpirySeconds),
    };
    // Assigned only once the whole record is read, so an exception leaves the target unchanged.
    settings = JsonFields::readRecord(j, fields);
}
