#pragma once

#include <QString>

#include <optional>
#include <vector>

// One final result of the on-device recogniser: an utterance with its time span
// and its text as runs. A word is a run with its own time span and confidence;
// the spaces between words are runs without either.
struct SpeechTranscriptionResult {
    // A span of the audio in seconds from its start (not necessarily finite or ordered).
    struct TimeRange {
        double start = 0;
        double end = 0;
        bool operator==(const TimeRange &) const = default;
    };

    struct Run {
        QString text;
        std::optional<TimeRange> timeRange;
        std::optional<double> confidence;
        bool operator==(const Run &) const = default;
    };

    TimeRange range;
    std::vector<Run> runs;

    // The characters of every run, in order.
    QString text() const
    {
        QString all;
        for (const Run &run : runs)
            all += run.text;
        return all;
    }

    bool operator==(const SpeechTranscriptionResult &) const = default;
};
