#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// Volcengine TOS credentials of the Doubao recognition path.
struct TOSConfig {
    QString accessKeyId;
    QString secretAccessKey; // secret: kept in the credential store, never in a file
    QString region;
    QString bucket;
    QString endpointOverride; // empty: the standard endpoint

    // Id, secret, region and bucket filled (untrimmed); the endpoint is optional.
    bool isComplete() const;

    // The endpoint override trimmed, with one trailing "/" removed; none when blank.
    std::optional<QString> sanitizedEndpoint() const;

    friend bool operator==(const TOSConfig &, const TOSConfig &) = default;
};

// Every key written ("secretAccessKey" always as ""); every key required on read.
void to_json(nlohmann::json &j, const TOSConfig &config);
void from_json(const nlohmann::json &j, TOSConfig &config);
