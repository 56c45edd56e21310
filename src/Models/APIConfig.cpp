/*
 * Reads and writes APIConfig as JSON, keeping the real key out of the output and assigning the
 * target only after both fields are read.
 */
#include "Models/APIConfig.h"

#include "Models/JsonFields.h"

void to_json(nlohmann::json &j, const APIConfig &config)
{
    j = nlohmann::json::object();
    j["apiKey"] = "";
    j["apiKeyValid"] = config.apiKeyValid;
}

void from_json(const nlohmann::json &j, APIConfig &config)
{
    APIConfig out;
    out.apiKey = JsonFields::required<QString>(j, "apiKey");
    out.apiKeyValid = JsonFields::required<bool>(j, "apiKeyValid");
    config = std::move(out);
}
