#pragma once

#include <QString>

#include <optional>

// What the caller of a recognition parse knows about the run.
struct RecognitionParseContext {
    QString videoPath;                       // becomes the document's video reference
    std::optional<qint64> videoDurationMs;   // as the caller knows it
    std::optional<QString> requestedLanguage; // the document's language when the answer names none
    std::optional<QString> rawFileName;      // recorded in the document's source
};
