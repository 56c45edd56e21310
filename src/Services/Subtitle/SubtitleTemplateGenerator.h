#pragma once

#include "Models/Subtitle/SubtitleDocument.h"

#include <QString>

#include <optional>

// The template written beside manually exported audio: a subtitle document of
// the video with no cues, for the user (or an outside recogniser) to fill in.
namespace SubtitleTemplateGenerator {

SubtitleDocument makeTemplate(const QString &videoPath, std::optional<double> durationSeconds,
                              const std::optional<QString> &language, const SubtitleCapabilities &capabilities);

// Encodes and writes atomically; throws JsonWriteError.
void write(const SubtitleDocument &document, const QString &path);

// Seconds to whole milliseconds, halves away from zero; none when the result
// is not a finite 64-bit count.
std::optional<qint64> millisecondsOf(double seconds);

} // namespace SubtitleTemplateGenerator
