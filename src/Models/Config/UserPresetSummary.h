#pragma once

#include "Models/Config/UserExportPreset.h"

#include <QString>

// The texts the user presets page shows for a preset: its one-line summary
// and the file name proposed when it is exported.
namespace UserPresetSummary {

// "mp4 | 1080p | 30 | H264 | CRF 23 | medium", with the extra-parameter count
// and the no-metadata note when they apply. Localised parts use the active
// language; numbers never do.
QString text(const UserExportPreset &preset);

// A whole number plainly, else two decimals with a point ("29.97").
QString formatFps(double fps);
// A whole number plainly, else one decimal with a point ("2.5").
QString formatBitrate(double mbps);

// "/" and ":" become "-", the ends are trimmed, "preset" when nothing is left.
QString safeFileName(const QString &name);

} // namespace UserPresetSummary
