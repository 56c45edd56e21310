/*
 * Holds the rule for a usable API key and converts the cloud settings to and from JSON; the key is
 * read when present but written as an empty text.
 */
#include "Models/CloudConfig.h"

#include "Models/JsonFields.h"

QString CloudConfig::normalizedAPIKey() const
{
    return apiKey.trimmed();
}

bool CloudConfig::isConfigured() const
{
    // A key of blanks alone trims to nothing and so counts as not configured.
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
    CloudConfig out;
    out.apiKey = JsonFields::optional<QString>(j, "apiKey").value_or(QString());
    // Without a stored answer, privacy consent counts as not given.
    out.hasAcceptedPrivacy = JsonFields::optional<bool>(j, "hasAcceptedPrivacy").value_or(false);
    config = std::move(out);
}
