#pragma once

#include <QString>

#include <optional>

// Who speaks a cue.
struct SubtitleSpeaker {
    QString id;
    std::optional<QString> name;

    // The name when present (an empty name is still a name), else the id.
    QString displayName() const { return name ? *name : id; }

    bool operator==(const SubtitleSpeaker &) const = default;
};
