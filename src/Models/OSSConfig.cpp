/*
 * Checks whether a storage configuration is filled in and converts it to and from a JSON object
 * with four text fields.
 */
#include "Models/OSSConfig.h"

#include "Models/JsonFields.h"

bool OSSConfig::isComplete() const
{
    // Only emptiness is tested, so a text of spaces counts as filled in.
    return !accessKeyId.isEmpty() && !accessKeySecret.isEmpty() && !region.isEmpty() && !bucket.isEmpty();
}

void to_json(nlohmann::json &j, const OSSConfig &config)
{
    j = nlohmann::json::object();
    j["accessKeyId"] = JsonFields::text(config.accessKeyId);
    j["accessKeySecret"] = "";
    j["region"] = JsonFields::text(config.region);
    j["bucket"] = JsonFields::text(config.bucket);
}

void from_json(const nlohmann::json &j, OSSConfig &config)
{
    // Filled apart from the target, so config keeps its old values if reading a field throws.
    OSSConfig out;
    out.accessKeyId = JsonFields::required<QString>(j, "accessKeyId");
    out.accessKeySecret = JsonFields::required<QString>(j, "accessKeySecret");
    out.region = JsonFields::required<QString>(j, "region");
    out.bucket = JsonFields::required<QString>(j, "bucket");
    config = std::move(out);
}
