#pragma once

#include "Models/RawValueEnum.h"

// The audio exported for a manual recognition: the source stream copied, or
// re-encoded at 32 or 64 kbit/s.
enum class ManualRecognitionAudioQuality { source, kbps32, kbps64 };

template <>
struct RawValueTable<ManualRecognitionAudioQuality> {
    static constexpr std::string_view typeName = "ManualRecognitionAudioQuality";
    static constexpr std::array entries = {
        std::pair{ManualRecognitionAudioQuality::source, std::string_view("source")},
        std::pair{ManualRecognitionAudioQuality::kbps32, std::string_view("32k")},
        std::pair{ManualRecognitionAudioQuality::kbps64, std::string_view("64k")},
    };
};

KADREL_RAW_VALUE_JSON(ManualRecognitionAudioQuality)
