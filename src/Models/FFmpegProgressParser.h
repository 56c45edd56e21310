#pragma once

#include "Models/FFmpegProgress.h"

#include <QStringView>

#include <optional>

// Folds one line of ffmpeg's "-progress" output into the run's FFmpegProgress.
namespace FFmpegProgressParser {

// `line` is already trimmed of spaces and tabs. Keys are matched only at the very
// start of the line; every other line is ignored. Never fails.
void parse(QStringView line, FFmpegProgress &progress);

// The first whitespace-separated word of `text`, or none.
std::optional<QString> firstField(QStringView text);

} // namespace FFmpegProgressParser
