#pragma once

#include "Models/Cloud/CloudAccountStatus.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The account of the API key a request carried. Read leniently (missing or
// null gives the default; a wrong JSON type fails; an unlisted status is unknown).
struct CloudAccount {
    std::optional<QString> akMasked;
    CloudAccountStatus status = CloudAccountStatus::unknown;
    qint64 availablePoints = 0;
    qint64 frozenPoints = 0;
    qint64 debtPoints = 0;
    qint64 balanceCapPoints = 0;
    qint64 dailyLimitPoints = 0;
    qint64 dailyUsedPoints = 0;
    qint64 concurrencyLimit = 1;
    qint64 activeTasks = 0;
    qint64 pointsPerYuan = 100;

    static CloudAccount fromJson(const nlohmann::json &j);
    bool operator==(const CloudAccount &) const = default;
};
