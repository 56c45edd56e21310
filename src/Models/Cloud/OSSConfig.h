#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

// Aliyun OSS credentials of the Doubao recognition path.
struct OSSConfig {
    QString accessKeyId;
    QString accessKeySecret; // secret: kept in the credential store, never in a file
    QString region;
    QString bucket;

    // Every field filled (untrimmed: spaces count as filled).
    bool isComplete() const;

    friend bool operator==(const OSSConfig &, const OSSConfig &) = default;
};

// Every key written ("accessKeySecret" always as ""); every key required on read.
void to_json(nlohmann::json &j, const OSSConfig &config);
void from_json(const nlohmann::json &j, OSSConfig &config);
