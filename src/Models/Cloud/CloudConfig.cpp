/*
 * Reads and writes the cloud settings as JSON and tells whether a key has been entered.
 */
#include "Models/Cloud/CloudConfig.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

QString CloudConfig::normalizedAPIKey() const
{
    return apiKey.trimmed();
}

// Tests the trimmed key, so one made only of white space counts as not configured.
bool CloudConfig::isConfigured() const
{
    return !normalizedAPIKey().isEmpty();
}

void to_json(nlohmann::json &j, const CloudConfig &config)
{
    j = nlohmann::json::object();
    j["apiKey"] = "";
    j["hasAcceptedPrivacy"] = config.hasAcceptedPrivacy;
}

void from_json(const nlohmann::json &j, CloudConfig &config)
{
    using R = CloudConfig;
    static const JsonFields::FieldTable<R> fields{
        JsonFields::defaultedField("apiKey", &R::apiKey),
        JsonFields::defaultedField("hasAcceptedPrivacy", &R::hasAcceptedPrivacy),
    };
    config = JsonFields::readRecord(j, fields);
}
