#pragma once

#include "Models/RawValueEnum.h"

// How a software encode controls its rate: constant quality or constant bitrate.
enum class RateControlMode { crf, cbr };

template <>
struct RawValueTable<RateControlMode> {
    static constexpr std::string_view typeName = "RateControlMode";
    static constexpr std::array entries = {
        std::pair{RateControlMode::crf, std::string_view("crf")},
        std::pair{RateControlMode::cbr, std::string_view("cbr")},
    };
};

KADREL_RAW_VALUE_JSON(RateControlMode)
