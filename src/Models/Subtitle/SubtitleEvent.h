#pragma once

#include "Models/Subtitle/RecognitionResultIssue.h"
#include "Models/Subtitle/SubtitleCloudState.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Models/Subtitle/SubtitleLogEntry.h"

#include <variant>

// One event of a recognition run: a log line, the saved document that ends a
// successful run, the result the parser rejected (which ends the run without
// an error), or the progress of a cloud task.
struct SubtitleEvent {
    std::variant<SubtitleLogEntry, SubtitleDocument, RecognitionResultIssue, SubtitleCloudState> value;

    const SubtitleLogEntry *log() const { return std::get_if<SubtitleLogEntry>(&value); }
    const SubtitleDocument *completed() const { return std::get_if<SubtitleDocument>(&value); }
    const RecognitionResultIssue *resultIssue() const { return std::get_if<RecognitionResultIssue>(&value); }
    const SubtitleCloudState *cloudState() const { return std::get_if<SubtitleCloudState>(&value); }
};
