#pragma once

#include <QString>

#include <optional>

// What the cues of a subtitle document carry.
struct SubtitleCapabilities {
    enum class Timing { word, cue, none };

    Timing timing = Timing::cue;
    bool speaker = false;
    bool emotion = false;
    bool gender = false;
    bool volume = false;
    bool confidence = false;

    // "word", "cue", "none".
    static QString timingText(Timing timing);
    static std::optional<Timing> timingFromText(const QString &text);

    bool operator==(const SubtitleCapabilities &) const = default;
};
