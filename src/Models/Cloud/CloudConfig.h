#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

// The cloud recognition service: the user's API key and privacy consent.
struct CloudConfig {
    QString apiKey; // secret: kept in the credential store, never in a file
    bool hasAcceptedPrivacy = false;

    // The key trimmed of white space and line breaks.
    QString normalizedAPIKey() const;
    bool isConfigured() const;

    friend bool operator==(const CloudConfig &, const CloudConfig &) = default;
};

// "apiKey" always written as ""; both keys optional on read, wrong types fail.
void to_json(nlohmann::json &j, const CloudConfig &config);
void from_json(const nlohmann::json &j, CloudConfig &config);
