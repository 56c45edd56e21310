#pragma once

#include "Models/RecognitionResultIssue.h"
#include "Models/SubtitleDocument.h"
#include "Models/SubtitleLogEntry.h"

#include <variant>

// One event of a recognition run: a log line, the saved document that ends a
// successful run, or the result the parser rejected (which ends the run
// without an error).
struct SubtitleEvent {
    std::variant<SubtitleLogEntry, SubtitleDocument, RecognitionResultIssue> value;

    const SubtitleLogEntry *log() const { return std::get_if<SubtitleLogEntry>(&value); }
    const SubtitleDocument *completed() const { return std::get_if<SubtitleDocument>(&value); }
    const RecognitionResultIssue *resultIssue() const { return std::get_if<RecognitionResultIssue>(&value); }
};
