#pragma once

#include "Models/Subtitle/SubtitleDocument.h"

// What a recognition parser builds.
struct ParsedRecognition {
    SubtitleDocument document;
};
