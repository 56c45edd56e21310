#pragma once

#include <QString>

#include <optional>

// The remote side answered but its result could not be turned into subtitles:
// the parser's description, shown to the user, and the raw file kept for it.
struct RecognitionResultIssue {
    QString message;
    std::optional<QString> rawFileName;

    friend bool operator==(const RecognitionResultIssue &, const RecognitionResultIssue &) = default;
};
