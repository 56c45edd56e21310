/*
 * Stores a step as an object with its amount and unit; reading assigns the result only after both
 * values have been read.
 */
#include "Models/Config/Step.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

void to_json(nlohmann::json &j, const Step &step)
{
    j = nlohmann::json::object();
    j["amount"] = step.amount;
    j["unit"] = step.unit;
}

void from_json(const nlohmann::json &j, Step &step)
{
    Step out;
    out.amount = JsonFields::required<double>(j, "amount");
    out.unit = JsonFields::required<TimeAdjustmentUnit>(j, "unit");
    step = out;
}
