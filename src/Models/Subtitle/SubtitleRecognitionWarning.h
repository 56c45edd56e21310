#pragma once

#include <QString>

#include <optional>

// A problem met while building cues from a recognition ("word_time_invalid",
// "cue_text_empty") and how often it occurred.
struct SubtitleRecognitionWarning {
    QString code;
    std::optional<qint64> count;

    bool operator==(const SubtitleRecognitionWarning &) const = default;
};
