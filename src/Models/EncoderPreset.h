/*
 * Defines the software encoder speed steps and ties each one to its raw text, which the table
 * specialisation pairs with the enumerator for the JSON macro at the end.
 */
#pragma once

#include "Models/RawValueEnum.h"

// Speed preset of the software encoders, fastest first.
enum class EncoderPreset { ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow };

template <>
struct RawValueTable<EncoderPreset> {
    static constexpr std::string_view typeName = "EncoderPreset";
    // The array takes its length from the pairs, so adding one needs no count to be updated. The
    // views point at string literals and stay valid for the whole run.
    static constexpr std::array entries = {
        std::pair{EncoderPreset::ultrafast, std::string_view("ultrafast")},
        std::pair{EncoderPreset::superfast, std::string_view("superfast")},
        std::pair{EncoderPreset::veryfast, std::string_view("veryfast")},
        std::pair{EncoderPreset::faster, std::string_view("faster")},
        std::pair{EncoderPreset::fast, std::string_view("fast")},
        std::pair{EncoderPreset::medium, std::string_view("medium")},
        std::pair{EncoderPreset::slow, std::string_view("slow")},
        std::pair{EncoderPreset::slower, std::string_view("slower")},
        std::pair{EncoderPreset::veryslow, std::string_view("veryslow")},
    };
};

KADREL_RAW_VALUE_JSON(EncoderPreset)
