#pragma once

#include "Models/RawValueEnum.h"

// Tells a software argument list from a hardware one in a frozen snapshot.
enum class ResolvedPathKind { software, hardware };

template <>
struct RawValueTable<ResolvedPathKind> {
    static constexpr std::string_view typeName = "ResolvedPathKind";
    static constexpr std::array entries = {
        std::pair{ResolvedPathKind::software, std::string_view("software")},
        std::pair{ResolvedPathKind::hardware, std::string_view("hardware")},
    };
};

KADREL_RAW_VALUE_JSON(ResolvedPathKind)
