/*
 * Defines the units a step can be counted in and the text naming each; a new unit needs a table
 * entry as well.
 */
#pragma once

#include "Models/RawValueEnum.h"

// The unit of a playback step.
enum class TimeAdjustmentUnit { seconds, frames };

template <>
struct RawValueTable<TimeAdjustmentUnit> {
    static constexpr std::string_view typeName = "TimeAdjustmentUnit";
    static constexpr std::array entries = {
        std::pair{TimeAdjustmentUnit::seconds, std::string_view("seconds")},
        std::pair{TimeAdjustmentUnit::frames, std::string_view("frames")},
    };
};

KADREL_RAW_VALUE_JSON(TimeAdjustmentUnit)
