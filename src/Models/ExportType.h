#pragma once

#include "Models/RawValueEnum.h"

// The kind of a segment's export mark.
// `master` is the stored name of the lossless stream copy (the source's streams as they are).
enum class ExportType { master, custom, userPreset, builtinPreset, unknownPreset, audio, proxy };

template <>
struct RawValueTable<ExportType> {
    static constexpr std::string_view typeName = "ExportType";
    static constexpr std::array entries = {
        std::pair{ExportType::master, std::string_view("master")},
        std::pair{ExportType::custom, std::string_view("custom")},
        std::pair{ExportType::userPreset, std::string_view("user-preset")},
        std::pair{ExportType::builtinPreset, std::string_view("builtin-preset")},
        std::pair{ExportType::unknownPreset, std::string_view("unknown-preset")},
        std::pair{ExportType::audio, std::string_view("audio")},
        std::pair{ExportType::proxy, std::string_view("proxy")},
    };
};

namespace ExportTypes {

// Stream copy, audio and proxy exports carry no preset identity.
inline bool isStreamOrSpecialExport(ExportType type)
{
    return type == ExportType::master || type == ExportType::audio || type == ExportType::proxy;
}

} // namespace ExportTypes

// An export type stored on its own reads leniently: a text it does not know
// (a preset written by a newer version) is an unknown preset, not an error.
// Anything but a string still fails.
void to_json(nlohmann::json &j, const ExportType &value);
void from_json(const nlohmann::json &j, ExportType &value);
