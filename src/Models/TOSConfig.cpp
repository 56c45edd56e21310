/*
 * Tests whether the storage settings are filled in, tidies the optional endpoint and exchanges the
 * settings with a flat JSON object of five keys.
 */
#include "Models/TOSConfig.h"

#include "Models/JsonFields.h"

bool TOSConfig::isComplete() const
{
    // The endpoint override is left out because it may be blank; a field holding only spaces
    // counts as filled.
    return !accessKeyId.isEmpty() && !secretAccessKey.isEmpty() && !region.isEmpty() && !bucket.isEmpty();
}

// A blank override gives none; otherwise the text without outer white space and without one
// trailing slash.
std::optional<QString> TOSConfig::sanitizedEndpoint() const
{
    QString text = endpointOverride.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

void to_json(nlohmann::json &j, const TOSConfig &config)
{
    j = nlohmann::json::object();
    j["accessKeyId"] = JsonFields::text(config.accessKeyId);
    j["secretAccessKey"] = "";
    j["region"] = JsonFields::text(config.region);
    j["bucket"] = JsonFields::text(config.bucket);
    j["endpointOverride"] = JsonFields::text(config.endpointOverride);
}

void from_json(const nlohmann::json &j, TOSConfig &config)
{
    // A throwing read leaves `config` as it was.
    TOSConfig out;
    out.accessKeyId = JsonFields::required<QString>(j, "accessKeyId");
    out.secretAccessKey = JsonFields::required<QString>(j, "secretAccessKey");
    out.region = JsonFields::required<QString>(j, "region");
    out.bucket = JsonFields::required<QString>(j, "bucket");
    out.endpointOverride = JsonFields::required<QString>(j, "endpointOverride");
    config = std::move(out);
}
