/*
 * Forwards the cut-point store's preset questions to the catalogue and the settings builders, and
 * keeps no state of its own.
 */
#include "Stores/Config/BuiltInExportPresetSource.h"

#include "Models/Export/ExportPresetCatalog.h"
#include "Planning/ExportParamsBuilder.h"

bool BuiltInExportPresetSource::hasBuiltInPreset(const QString &presetId) const
{
    return ExportPresetCatalog::spec(presetId).has_value();
}

std::optional<SegmentExportSettings> BuiltInExportPresetSource::buildBuiltInPresetExportParams(
    const QString &presetId, const std::optional<VideoInfo> &videoInfo) const
{
    // The builder takes a pointer, null for no video info; it points into the caller's object, so
    // nothing is copied for the call.
    return ExportParamsBuilder::buildBuiltInPresetExportParams(presetId, videoInfo ? &*videoInfo : nullptr);
}

std::optional<SegmentExportSettings> BuiltInExportPresetSource::buildPresetExportParams(
    ExportType type, const std::optional<VideoInfo> &videoInfo) const
{
    return ExportParamsBuilder::buildPresetExportParams(type, videoInfo ? &*videoInfo : nullptr);
}
