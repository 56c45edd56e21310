#pragma once

#include "Models/RawValueEnum.h"

// The H.264 profile requested from the software encoder; auto requests none.
enum class ExportProfile { auto_, high, main };

template <>
struct RawValueTable<ExportProfile> {
    static constexpr std::string_view typeName = "ExportProfile";
    static constexpr std::array entries = {
        std::pair{ExportProfile::auto_, std::string_view("auto")},
        std::pair{ExportProfile::high, std::string_view("high")},
        std::pair{ExportProfile::main, std::string_view("main")},
    };
};

KADREL_RAW_VALUE_JSON(ExportProfile)
