/*
 * Ties the upload bit rates to their stored texts, their numeric kbit/s and the default for each
 * back end.
 */
#pragma once

#include "Models/RawValueEnum.h"
#include "Models/RecognitionBackend.h"

// The bit rate of the audio uploaded for recognition.
enum class RecognitionAudioQuality { kbps32, kbps64 };

template <>
struct RawValueTable<RecognitionAudioQuality> {
    static constexpr std::string_view typeName = "RecognitionAudioQuality";
    // Saved settings hold these texts; after a rename, an old value is unknown and reads as the
    // field's default.
    static constexpr std::array entries = {
        std::pair{RecognitionAudioQuality::kbps32, std::string_view("32k")},
        std::pair{RecognitionAudioQuality::kbps64, std::string_view("64k")},
    };
};

KADREL_RAW_VALUE_JSON(RecognitionAudioQuality)

namespace RecognitionAudioQualities {

inline int bitrateKbps(RecognitionAudioQuality quality)
{
    return quality == RecognitionAudioQuality::kbps64 ? 64 : 32;
}

// The quality a back end starts with.
inline RecognitionAudioQuality defaultFor(RecognitionBackend backend)
{
    // Doubao starts at 64 kbit/s; every other back end gets 32.
    return backend == RecognitionBackend::doubao ? RecognitionAudioQuality::kbps64 : RecognitionAudioQuality::kbps32;
}

} // namespace RecognitionAudioQualities
