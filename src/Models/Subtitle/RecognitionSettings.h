#pragma once

#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/ManualRecognitionAudioQuality.h"
#include "Models/Subtitle/RecognitionAudioQuality.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The recognition back end, the on-device language and the audio qualities.
// The member defaults are the reading defaults; a fresh configuration starts
// with the cloud back end instead.
struct RecognitionSettings {
    RecognitionBackend backend = RecognitionBackend::doubao;
    std::optional<QString> languageIdentifier;
    RecognitionAudioQuality cloudAudioQuality = RecognitionAudioQuality::kbps32;
    RecognitionAudioQuality doubaoAudioQuality = RecognitionAudioQuality::kbps64;
    ManualRecognitionAudioQuality manualAudioQuality = ManualRecognitionAudioQuality::source;

    friend bool operator==(const RecognitionSettings &, const RecognitionSettings &) = default;
};

// "languageIdentifier" left out when none. Reading is lenient per key: absent
// or unknown texts take the field's default; a value that is not a text fails.
void to_json(nlohmann::json &j, const RecognitionSettings &settings);
void from_json(const nlohmann::json &j, RecognitionSettings &settings);
