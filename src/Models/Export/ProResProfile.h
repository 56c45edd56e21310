#pragma once

#include "Models/RawValueEnum.h"

// The ProRes flavour used when the codec that encodes is ProRes.
enum class ProResProfile { proxy, lt, standard, hq, x4444, x4444xq };

template <>
struct RawValueTable<ProResProfile> {
    static constexpr std::string_view typeName = "ProResProfile";
    static constexpr std::array entries = {
        std::pair{ProResProfile::proxy, std::string_view("proxy")},
        std::pair{ProResProfile::lt, std::string_view("lt")},
        std::pair{ProResProfile::standard, std::string_view("standard")},
        std::pair{ProResProfile::hq, std::string_view("hq")},
        std::pair{ProResProfile::x4444, std::string_view("4444")},
        std::pair{ProResProfile::x4444xq, std::string_view("4444xq")},
    };
};

KADREL_RAW_VALUE_JSON(ProResProfile)

// The value prores_ks takes after "-profile:v": the same text as the stored one.
inline QString ffmpegValue(ProResProfile profile)
{
    return rawValue(profile);
}
