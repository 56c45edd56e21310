#pragma once

#include "Models/Subtitle/SubtitleAnnotation.h"
#include "Models/Subtitle/SubtitleSpeaker.h"
#include "Models/Subtitle/SubtitleWord.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

// One subtitle: an id unique within its document (by convention "c0001"...),
// its time span in milliseconds and its text, with optional recogniser facts.
struct SubtitleCue {
    QString id;
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    std::optional<SubtitleSpeaker> speaker;
    std::optional<double> confidence;
    std::optional<std::vector<SubtitleWord>> words;
    std::optional<std::map<QString, SubtitleAnnotation>> annotations;

    // "c%04d" of a 1-based position ("c0001"; five digits from 10,000 on).
    static QString positionalId(qint64 position);

    bool operator==(const SubtitleCue &) const = default;
};
