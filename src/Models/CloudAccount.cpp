/*
 * Builds an account record from a JSON reply in a single pass, replacing absent amounts with fixed
 * fallbacks so that callers get plain numbers. Only the masked key keeps the difference between
 * absent and present.
 */
#include "Models/CloudAccount.h"

#include "Models/JsonFields.h"

using namespace JsonFields;

CloudAccount CloudAccount::fromJson(const nlohmann::json &j)
{
    CloudAccount a;
    a.akMasked = optional<QString>(j, "akMasked");
    // An absent status is passed on as an empty optional, so lenient() decides that case too.
    a.status = IntCode::lenient<CloudAccountStatus>(optional<qint64>(j, "status"));
    a.availablePoints = optional<qint64>(j, "availablePoints").value_or(0);
    a.frozenPoints = optional<qint64>(j, "frozenPoints").value_or(0);
    a.debtPoints = optional<qint64>(j, "debtPoints").value_or(0);
    a.balanceCapPoints = optional<qint64>(j, "balanceCapPoints").value_or(0);
    a.dailyLimitPoints = optional<qint64>(j, "dailyLimitPoints").value_or(0);
    a.dailyUsedPoints = optional<qint64>(j, "dailyUsedPoints").value_or(0);
    // Falls back to 1 rather than 0, which leaves room for one task.
    a.concurrencyLimit = optional<qint64>(j, "concurrencyLimit").value_or(1);
    a.activeTasks = optional<qint64>(j, "activeTasks").value_or(0);
    a.pointsPerYuan = optional<qint64>(j, "pointsPerYuan").value_or(100);
    return a;
}
