#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

// The Doubao recognition API key. The key is a secret: it lives in the
// credential store, and the file carries "" in its place.
struct APIConfig {
    QString apiKey;
    bool apiKeyValid = false; // stored beside the key; nothing sets or reads it here

    friend bool operator==(const APIConfig &, const APIConfig &) = default;
};

// Both keys written ("apiKey" as "") and required.
void to_json(nlohmann::json &j, const APIConfig &config);
void from_json(const nlohmann::json &j, APIConfig &config);
