#pragma once

#include "Models/SubtitleDocument.h"

// What a recognition parser builds.
struct ParsedRecognition {
    SubtitleDocument document;
};
