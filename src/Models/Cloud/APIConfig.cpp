/*
 * Maps APIConfig to and from a JSON object with two keys, leaving the real key out of the output.
 */
#include "Models/Cloud/APIConfig.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &j, const APIConfig &config)
{
    j = nlohmann::json::object();
    j["apiKey"] = "";
    j["apiKeyValid"] = config.apiKeyValid;
}

void from_json(const nlohmann::json &j, APIConfig &config)
{
    using R = APIConfig;
    // Built once, on the first call, and reused by later reads.
    static const JsonFields::FieldTable<R> fields{
        JsonFields::requiredField("apiKey", &R::apiKey),
        JsonFields::requiredField("apiKeyValid", &R::apiKeyValid),
    };
    config = JsonFields::readRecord(j, fields);
}
