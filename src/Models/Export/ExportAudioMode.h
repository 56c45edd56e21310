#pragma once

#include "Models/RawValueEnum.h"

// Audio handling of an export: stream copy, or AAC at a fixed bit rate.
enum class ExportAudioMode { copy, aac128, aac192, aac256 };

template <>
struct RawValueTable<ExportAudioMode> {
    static constexpr std::string_view typeName = "ExportAudioMode";
    static constexpr std::array entries = {
        std::pair{ExportAudioMode::copy, std::string_view("copy")},
        std::pair{ExportAudioMode::aac128, std::string_view("aac128")},
        std::pair{ExportAudioMode::aac192, std::string_view("aac192")},
        std::pair{ExportAudioMode::aac256, std::string_view("aac256")},
    };
};

KADREL_RAW_VALUE_JSON(ExportAudioMode)

// The AAC bit rate in kbit/s; none for copy.
inline std::optional<int> aacBitrateKbps(ExportAudioMode mode)
{
    switch (mode) {
    case ExportAudioMode::copy: return std::nullopt;
    case ExportAudioMode::aac128: return 128;
    case ExportAudioMode::aac192: return 192;
    case ExportAudioMode::aac256: return 256;
    }
    return std::nullopt;
}
