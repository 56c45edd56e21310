#pragma once

#include "Models/RawValueEnum.h"

#include <QHashFunctions>

// How a preflight finding weighs: a warning, a block, or handled automatically.
enum class ExportPreflightSeverity { warning, blocking, auto_ };

template <>
struct RawValueTable<ExportPreflightSeverity> {
    static constexpr std::string_view typeName = "ExportPreflightSeverity";
    static constexpr std::array entries = {
        std::pair{ExportPreflightSeverity::warning, std::string_view("warning")},
        std::pair{ExportPreflightSeverity::blocking, std::string_view("blocking")},
        std::pair{ExportPreflightSeverity::auto_, std::string_view("auto")},
    };
};

// The hash of the raw value text.
inline size_t qHash(ExportPreflightSeverity severity, size_t seed = 0)
{
    return qHash(rawValue(severity), seed);
}
