#pragma once

#include "Models/SubtitleJSONValue.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The public price list of the cloud service and its parts. Read leniently: a
// missing key or null gives the default below, a value of the wrong JSON type
// fails the whole record (JsonFields::ReadError).

// One purchase choice.
struct CloudPricePreset {
    std::optional<qint64> amountFen;
    std::optional<qint64> points;
    std::optional<QString> label;

    // "<amount>-<points>-<label>", -1 for a missing number, nothing for a missing label.
    QString id() const;
    static CloudPricePreset fromJson(const nlohmann::json &j);
    bool operator==(const CloudPricePreset &) const = default;
};

// The billing rule.
struct CloudBilling {
    std::optional<double> priceLiPerMinute;
    qint64 pointsPerMinute = 0;
    qint64 maxDurationMs = 18'000'000;
    std::optional<qint64> maxAudioSizeBytes;

    static CloudBilling empty() { return {}; }
    static CloudBilling fromJson(const nlohmann::json &j);
    bool operator==(const CloudBilling &) const = default;
};

// How long the service keeps results and uploads.
struct CloudRetention {
    std::optional<qint64> resultMinutes;
    std::optional<qint64> uploadExpireMinutes;

    static CloudRetention fromJson(const nlohmann::json &j);
    bool operator==(const CloudRetention &) const = default;
};

struct CloudPricing {
    qint64 pointsPerYuan = 100;
    std::optional<qint64> minAmountFen;
    std::optional<qint64> maxAmountFen;
    std::optional<qint64> balanceCapPoints;
    QList<CloudPricePreset> presets;
    CloudBilling billing;
    std::optional<CloudRetention> retention;
    std::optional<QString> announcement;
    std::optional<SubtitleJSONValue> support;
    bool maintenanceMode = false;
    QDateTime fetchedAt; // the moment the record was read, never from the JSON

    // The one support contact shown: a non-empty text, or the first non-empty
    // text of "email", "wechat", "weChat", "url", "name" in an object.
    std::optional<QString> supportDisplayText() const;

    // The longest audio the service accepts: the price list's limit, or that
    // of an empty billing rule (five hours) while no price list is loaded.
    static qint64 maxDurationMs(const std::optional<CloudPricing> &pricing);

    static CloudPricing fromJson(const nlohmann::json &j);
    bool operator==(const CloudPricing &) const = default;
};
