/*
 * Maps the timing kinds to their stored texts and back.
 */
#include "Models/Subtitle/SubtitleCapabilities.h"

QString SubtitleCapabilities::timingText(Timing timing)
{
    switch (timing) {
    case Timing::word: return QStringLiteral("word");
    case Timing::cue: return QStringLiteral("cue");
    case Timing::none: return QStringLiteral("none");
    }
    return QStringLiteral("cue");
}

std::optional<SubtitleCapabilities::Timing> SubtitleCapabilities::timingFromText(const QString &text)
{
    // Searching through timingText keeps both directions in step; the match is exact, so "Word"
    // gives nullopt.
    for (Timing timing : {Timing::word, Timing::cue, Timing::none})
        if (timingText(timing) == text)
            return timing;
    return std::nullopt;
}
