/*
 * Defines the two output containers, mp4 and mov, and pairs each with its raw text for the JSON
 * macro.
 */
#pragma once

#include "Models/RawValueEnum.h"

// The container of an output.
enum class ExportFormat { mp4, mov };

template <>
struct RawValueTable<ExportFormat> {
    static constexpr std::string_view typeName = "ExportFormat";
    static constexpr std::array entries = {
        std::pair{ExportFormat::mp4, std::string_view("mp4")},
        std::pair{ExportFormat::mov, std::string_view("mov")},
    };
};

KADREL_RAW_VALUE_JSON(ExportFormat)
