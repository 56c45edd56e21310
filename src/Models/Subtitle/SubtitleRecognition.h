#pragma once

#include "Models/Subtitle/SubtitleRecognitionWarning.h"

#include <optional>
#include <vector>

// Facts about the recognition run that produced a document.
struct SubtitleRecognition {
    bool silent = false;
    std::optional<std::vector<SubtitleRecognitionWarning>> warnings;

    bool operator==(const SubtitleRecognition &) const = default;
};
