#pragma once

#include "Services/Subtitle/SubtitleImportPreparation.h"
#include "Services/Subtitle/SubtitleImportSource.h"

#include <optional>
#include <utility>

// Prepares what the importer read for replacing the open video's subtitles:
// binds it to that video, sorts the cues by start when they are out of order,
// repairs empty and duplicate ids, and lists every finding. Never fails and
// never touches files beyond reading the video's size and date.
namespace SubtitleImportValidator {

SubtitleImportPreparation validate(const SubtitleImportSource &source, const QString &videoPath,
                                   std::optional<qint64> durationMs);

// Ids kept when non-empty and not yet taken; others become "c%04d" of their
// position (with "_" appended while taken). The flag tells whether any changed.
std::pair<std::vector<SubtitleCue>, bool> repairCueIDs(std::vector<SubtitleCue> cues);

} // namespace SubtitleImportValidator
