#pragma once

#include "Stores/Config/ExportPresetSource.h"

// The cut-point store's view of the export engine: the built-in preset
// catalogue and the settings builders of the fixed export kinds.
class BuiltInExportPresetSource final : public ExportPresetSource
{
public:
    bool hasBuiltInPreset(const QString &presetId) const override;
    std::optional<SegmentExportSettings> buildBuiltInPresetExportParams(
        const QString &presetId, const std::optional<VideoInfo> &videoInfo) const override;
    std::optional<SegmentExportSettings> buildPresetExportParams(
        ExportType type, const std::optional<VideoInfo> &videoInfo) const override;
};
