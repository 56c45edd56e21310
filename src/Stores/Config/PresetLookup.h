#pragma once

#include "Models/Export/SegmentExportSettings.h"
#include "Models/Video/VideoInfo.h"

#include <QString>

#include <optional>

// What the cut-point store needs of the user preset store: the user presets
// by id, the user's default export target, and the settings of a user preset
// for a segment mark.
class PresetLookup
{
public:
    struct UserPreset {
        QString id;   // "kadrel.user.…"
        QString name; // shown in the mark's toast and kept as its name snapshot
    };

    virtual ~PresetLookup() = default;

    // The first user preset whose id equals `presetId` exactly.
    virtual std::optional<UserPreset> userPreset(const QString &presetId) const = 0;
    // The user preset chosen as default export target, when that choice is a
    // user preset that still exists.
    virtual std::optional<UserPreset> defaultPreset() const = 0;
    // The id of the built-in preset chosen as default export target, when that
    // choice is a built-in preset the catalogue knows.
    virtual std::optional<QString> defaultBuiltInPresetId() const = 0;
    // Segment settings of type user-preset built from the preset (its
    // presetId, name snapshot, layout 2), normalised for the video; with
    // `includeSnapshot` and a known video also the resolved argument lists.
    // None when no preset has that id.
    virtual std::optional<SegmentExportSettings> userPresetToSegmentExportSettings(
        const QString &presetId, const std::optional<VideoInfo> &videoInfo, bool includeSnapshot) const = 0;
};
