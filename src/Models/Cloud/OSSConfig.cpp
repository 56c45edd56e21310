/*
 * Converts the OSS settings to and from JSON without writing out the secret, and tells whether
 * they are filled in.
 */
#include "Models/Cloud/OSSConfig.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

bool OSSConfig::isComplete() const
{
    return !accessKeyId.isEmpty() && !accessKeySecret.isEmpty() && !region.isEmpty() && !bucket.isEmpty();
}

void to_json(nlohmann::json &j, const OSSConfig &config)
{
    j = nlohmann::json::object();
    j["accessKeyId"] = JsonFields::text(config.accessKeyId);
    // The key must stay because from_json requires it. A config read back has an empty secret, so
    // isComplete is false until the secret is set.
    j["accessKeySecret"] = "";
    j["region"] = JsonFields::text(config.region);
    j["bucket"] = JsonFields::text(config.bucket);
}

void from_json(const nlohmann::json &j, OSSConfig &config)
{
    using R = OSSConfig;
    static const JsonFields::FieldTable<R> fields{
        JsonFields::requiredField("accessKeyId", &R::accessKeyId),
        JsonFields::requiredField("accessKeySecret", &R::accessKeySecret),
        JsonFields::requiredField("region", &R::region),
        JsonFields::requiredField("bucket", &R::bucket),
    };
    // Assigned only after the whole read succeeds; a throw leaves config unchanged.
    config = JsonFields::readRecord(j, fields);
}
