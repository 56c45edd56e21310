#pragma once

#include "Models/SubtitleJSONValue.h"

#include <QString>

#include <optional>

// One fact about a cue ("emotion", "gender", "volume"): a value with an
// optional score, the producer's raw text and a unit.
struct SubtitleAnnotation {
    std::optional<SubtitleJSONValue> value;
    std::optional<double> score;
    std::optional<QString> raw;
    std::optional<QString> unit;

    std::optional<QString> stringValue() const
    {
        return value ? SubtitleJSONValues::stringValue(*value) : std::nullopt;
    }
    std::optional<double> doubleValue() const
    {
        return value ? SubtitleJSONValues::doubleValue(*value) : std::nullopt;
    }

    bool operator==(const SubtitleAnnotation &) const = default;
};
