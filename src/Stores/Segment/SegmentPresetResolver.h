#pragma once

#include "Models/Export/SegmentExportSettings.h"
#include "Models/Segment/SegmentProperties.h"
#include "Models/Video/VideoInfo.h"
#include "Stores/Config/ExportPresetSource.h"
#include "Stores/Config/PresetLookup.h"
#include "Stores/WeakLink.h"

#include <QList>
#include <QString>

#include <optional>

// Ties the export marks of segments to the presets that exist: the user
// presets and the built-in catalogue. Tells lost presets apart, turns marks of
// presets that were unknown into preset marks, refreshes user-preset marks,
// and builds the mark of the user's default export target.
class SegmentPresetResolver
{
public:
    // The default export target a quick mark applies.
    struct DefaultTarget {
        enum class Kind { userPreset, builtinPreset, master };
        Kind kind = Kind::master;
        QString presetId;   // user and built-in presets
        QString presetName; // user presets
    };

    void attachPresetLookup(PresetLookup *presets) { m_presets.reset(presets); }
    void attachExportPresetSource(ExportPresetSource *source) { m_source.reset(source); }

    bool hasBuiltInPreset(const QString &presetId) const;
    // A mark whose preset is gone, whose settings could not be read, or that
    // was written in the first settings layout for an encoding export.
    bool isLostPreset(const SegmentExportSettings &settings) const;
    // Turns unknown-preset marks into built-in or user preset marks where such
    // a preset now exists. True when any segment changed.
    bool reconcileUnknownPresets(QList<SegmentProperties> &segments) const;
    // Rebuilds every user-preset mark from its preset as it is now, keeping the
    // resolved snapshots. True when any segment changed.
    bool refreshUserPresetSettings(QList<SegmentProperties> &segments, const std::optional<VideoInfo> &info) const;

    // The user's default preset, else the chosen built-in preset the catalogue
    // knows, else a stream copy.
    DefaultTarget defaultTarget() const;
    bool carries(const DefaultTarget &target, const std::optional<SegmentExportSettings> &settings) const;
    // The mark of that target for the video; none when it could not be built.
    std::optional<SegmentExportSettings> buildMark(const DefaultTarget &target,
                                                   const std::optional<VideoInfo> &info) const;
    // The name shown in the mark's toast.
    QString displayName(const DefaultTarget &target) const;

private:
    WeakLink<PresetLookup> m_presets;
    WeakLink<ExportPresetSource> m_source;
};
