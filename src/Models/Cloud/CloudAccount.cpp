/*
 * Builds a CloudAccount from JSON through a table that ties each key to a member and to the rule
 * for reading it.
 */
#include "Models/Cloud/CloudAccount.h"

#include "Models/Cloud/CloudJsonReading.h"

#include <nlohmann/json.hpp>

using namespace JsonFields;
using namespace CloudJsonReading;

CloudAccount CloudAccount::fromJson(const nlohmann::json &j)
{
    using R = CloudAccount;
    // The status has its own kind of field because it arrives as a number and is stored as an
    // enum: code 2, for example, becomes restricted.
    static const FieldTable<R> fields{
        optionalField("akMasked", &R::akMasked),
        codeField("status", &R::status),
        defaultedField("availablePoints", &R::availablePoints),
        defaultedField("frozenPoints", &R::frozenPoints),
        defaultedField("debtPoints", &R::debtPoints),
        defaultedField("balanceCapPoints", &R::balanceCapPoints),
        defaultedField("dailyLimitPoints", &R::dailyLimitPoints),
        defaultedField("dailyUsedPoints", &R::dailyUsedPoints),
        defaultedField("concurrencyLimit", &R::concurrencyLimit),
        defaultedField("activeTasks", &R::activeTasks),
        defaultedField("pointsPerYuan", &R::pointsPerYuan),
    };
    return readRecord(j, fields);
}
