#pragma once

#include "Models/Config/TimeAdjustmentUnit.h"

#include <nlohmann/json_fwd.hpp>

// A playback step: an amount of seconds or frames.
struct Step {
    double amount = 0;
    TimeAdjustmentUnit unit = TimeAdjustmentUnit::seconds;

    static Step seconds(double amount) { return {amount, TimeAdjustmentUnit::seconds}; }
    static Step frames(double amount) { return {amount, TimeAdjustmentUnit::frames}; }

    friend bool operator==(const Step &, const Step &) = default;
};

// "amount" and "unit", both required.
void to_json(nlohmann::json &j, const Step &step);
void from_json(const nlohmann::json &j, Step &step);
