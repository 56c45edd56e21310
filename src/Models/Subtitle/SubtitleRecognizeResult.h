#pragma once

#include <QString>

#include <optional>

// The outcome of the last recognition run or start attempt. A success carries
// no message; a failure carries the text shown to the user.
struct SubtitleRecognizeResult {
    bool success = false;
    std::optional<QString> errorMessage;

    static SubtitleRecognizeResult succeeded() { return {true, std::nullopt}; }
    static SubtitleRecognizeResult failed(QString message) { return {false, std::move(message)}; }

    friend bool operator==(const SubtitleRecognizeResult &, const SubtitleRecognizeResult &) = default;
};
