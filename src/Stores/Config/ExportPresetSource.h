#pragma once

#include "Models/Export/SegmentExportSettings.h"
#include "Models/ExportType.h"
#include "Models/Video/VideoInfo.h"

#include <QString>

#include <optional>

// What the cut-point store needs of the export engine: the built-in preset
// catalogue and the builders of preset marks.
class ExportPresetSource
{
public:
    virtual ~ExportPresetSource() = default;

    // The built-in catalogue knows a preset with this id.
    virtual bool hasBuiltInPreset(const QString &presetId) const = 0;
    // Settings of type builtin-preset for that preset and video, or none.
    virtual std::optional<SegmentExportSettings> buildBuiltInPresetExportParams(
        const QString &presetId, const std::optional<VideoInfo> &videoInfo) const = 0;
    // Fixed settings (layout 2, default values) for master, audio and proxy;
    // none for every other type.
    virtual std::optional<SegmentExportSettings> buildPresetExportParams(
        ExportType type, const std::optional<VideoInfo> &videoInfo) const = 0;
};
