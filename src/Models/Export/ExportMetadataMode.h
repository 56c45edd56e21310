/*
 * Defines the choice between keeping and stripping source metadata, and pairs each value with its
 * raw text for the JSON macro.
 */
#pragma once

#include "Models/RawValueEnum.h"

// Whether the source's metadata is kept in an output.
enum class ExportMetadataMode { preserve, strip };

template <>
struct RawValueTable<ExportMetadataMode> {
    static constexpr std::string_view typeName = "ExportMetadataMode";
    static constexpr std::array entries = {
        std::pair{ExportMetadataMode::preserve, std::string_view("preserve")},
        std::pair{ExportMetadataMode::strip, std::string_view("strip")},
    };
};

KADREL_RAW_VALUE_JSON(ExportMetadataMode)
