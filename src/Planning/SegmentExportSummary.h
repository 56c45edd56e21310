#pragma once

#include "Models/Config/UserExportPreset.h"
#include "Models/Export/SegmentExportSettings.h"

#include <QList>
#include <QString>

#include <optional>

// The short label of a segment's export choice and the help text with the
// frozen ffmpeg arguments kept with it, for the buttons that open the segment
// export menu. The label names a preset by looking it up each time, so a
// renamed preset shows its new name and a deleted one shows as lost.
namespace SegmentExportSummary {

QString label(const std::optional<SegmentExportSettings> &settings, const QList<UserExportPreset> &presets);
// The same name in the wording of the quick-cut rows: the default choice is
// "segment.export.defaultMaster" and custom settings are named by their type alone.
QString rowLabel(const std::optional<SegmentExportSettings> &settings, const QList<UserExportPreset> &presets);
// The first complete snapshot path's arguments joined with spaces; else the default help.
QString tooltip(const std::optional<SegmentExportSettings> &settings);

} // namespace SegmentExportSummary
