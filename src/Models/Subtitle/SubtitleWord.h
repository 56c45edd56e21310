#pragma once

#include <QString>

// One timed word of a cue.
struct SubtitleWord {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;

    bool operator==(const SubtitleWord &) const = default;
};
