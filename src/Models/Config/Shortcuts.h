#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

// The key texts of the twelve configurable shortcuts, stored as typed; the
// keyboard handling interprets them and finds conflicts.
struct Shortcuts {
    QString togglePlay = QStringLiteral("k");
    QString fastForward = QStringLiteral("l");
    QString rewind = QStringLiteral("j");
    QString previousFrame = QStringLiteral("z");
    QString nextFrame = QStringLiteral("c");
    QString addCutPoint = QStringLiteral("x");
    QString decreaseSpeed = QStringLiteral("a");
    QString increaseSpeed = QStringLiteral("d");
    QString undoCutPoint = QStringLiteral("s");
    QString customFunction = QStringLiteral("f");
    QString previousSegment = QStringLiteral("q");
    QString nextSegment = QStringLiteral("e");

    friend bool operator==(const Shortcuts &, const Shortcuts &) = default;
};

// All twelve keys written and required.
void to_json(nlohmann::json &j, const Shortcuts &shortcuts);
void from_json(const nlohmann::json &j, Shortcuts &shortcuts);
