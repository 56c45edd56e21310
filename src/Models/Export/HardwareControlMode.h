/*
 * Defines the two ways a hardware engine setting can control its rate and pairs each with the text
 * that stands for it outside the code.
 */
#pragma once

#include "Models/RawValueEnum.h"

// The rate-control mode of one hardware engine setting.
enum class HardwareControlMode { quality, bitrate };

template <>
struct RawValueTable<HardwareControlMode> {
    static constexpr std::string_view typeName = "HardwareControlMode";
    static constexpr std::array entries = {
        std::pair{HardwareControlMode::quality, std::string_view("quality")},
        std::pair{HardwareControlMode::bitrate, std::string_view("bitrate")},
    };
};

KADREL_RAW_VALUE_JSON(HardwareControlMode)
