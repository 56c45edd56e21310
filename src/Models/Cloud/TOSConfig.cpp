/*
 * Checks and tidies the TOS credentials and converts them to and from JSON. The conversion is
 * one-way for the secret: it is read if the text holds one but never written, so a saved and
 * reloaded record is incomplete until the secret is filled in again.
 */
#include "Models/Cloud/TOSConfig.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

bool TOSConfig::isComplete() const
{
    return !accessKeyId.isEmpty() && !secretAccessKey.isEmpty() && !region.isEmpty() && !bucket.isEmpty();
}

std::optional<QString> TOSConfig::sanitizedEndpoint() const
{
    QString text = endpointOverride.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Just one slash goes: " host/ " becomes "host", while "host//" becomes "host/".
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

void to_json(nlohmann::json &j, const TOSConfig &config)
{
    j = nlohmann::json::object();
    j["accessKeyId"] = JsonFields::text(config.accessKeyId);
    // The key is still written, since from_json() requires it.
    j["secretAccessKey"] = "";
    j["region"] = JsonFields::text(config.region);
    j["bucket"] = JsonFields::text(config.bucket);
    j["endpointOverride"] = JsonFields::text(config.endpointOverride);
}

void from_json(const nlohmann::json &j, TOSConfig &config)
{
    using R = TOSConfig;
    static const JsonFields::FieldTable<R> fields{
        JsonFields::requiredField("accessKeyId", &R::accessKeyId),
        JsonFields::requiredField("secretAccessKey", &R::secretAccessKey),
        JsonFields::requiredField("region", &R::region),
        JsonFields::requiredField("bucket", &R::bucket),
        JsonFields::requiredField("endpointOverride", &R::endpointOverride),
    };
    config = JsonFields::readRecord(j, fields);
}
