/*
 * Links segment marks to the presets behind them through two weak links, the user preset lookup
 * and the export preset source, either of which may be absent. For a quick mark, the target from
 * defaultTarget() is passed on to carries(), buildMark() and displayName(). For stored marks,
 * reconcileUnknownPresets() must run before refreshUserPresetSettings() if marks it has just
 * recognized are to be rebuilt too, since the refresh skips marks still typed as unknown.
 */
#include "Stores/Segment/SegmentPresetResolver.h"

#include "Models/Export/ExportPresetCatalog.h"
#include "Models/LocalizedDomain.h"

bool SegmentPresetResolver::hasBuiltInPreset(const QString &presetId) const
{
    const ExportPresetSource *source = m_source.get();
    return source && source->hasBuiltInPreset(presetId);
}

bool SegmentPresetResolver::isLostPreset(const SegmentExportSettings &s) const
{
    if (s.preservedRawSettings)
        return true;
    // Comes before the preset lookup, so such a mark counts as lost even when its preset still
    // exists.
    if (s.paramVersion <= 1 && !ExportTypes::isStreamOrSpecialExport(s.type))
        return true;
    switch (s.type) {
    case ExportType::userPreset: {
        // Without an attached lookup no user preset can be confirmed, so these marks count as
        // lost; hasBuiltInPreset() gives the same result for built-in ones when the source is
        // absent.
        const PresetLookup *presets = m_presets.get();
        return !s.presetId || !presets || !presets->userPreset(*s.presetId);
    }
    case ExportType::builtinPreset:
        return !s.presetId || !hasBuiltInPreset(*s.presetId);
    default:
        return false;
    }
}

bool SegmentPresetResolver::reconcileUnknownPresets(QList<SegmentProperties> &segments) const
{
    const PresetLookup *presets = m_presets.get();
    bool changed = false;
    for (SegmentProperties &segment : segments) {
        if (!segment.exportSettings || segment.exportSettings->type != ExportType::unknownPreset
            || !segment.exportSettings->unrecognizedPresetId)
            continue;
        SegmentExportSettings &s = *segment.exportSettings;
        const QString id = *s.unrecognizedPresetId;
        // The built-in catalogue is asked first, so an id known to both sides becomes a built-in
        // mark. An id known to neither keeps its unknown type and can be matched in a later run.
        if (hasBuiltInPreset(id)) {
            s.type = ExportType::builtinPreset;
            s.presetId = id;
            s.unrecognizedPresetId.reset();
            s.presetNameSnapshot.reset();
            changed = true;
        } else if (presets) {
            if (const auto preset = presets->userPreset(id)) {
                s.type = ExportType::userPreset;
                s.presetId = preset->id;
                s.unrecognizedPresetId.reset();
                // The name is taken from the preset as it is now, replacing the snapshot stored
                // with the mark.
                s.presetNameSnapshot = preset->name;
                changed = true;
            }
        }
    }
    return changed;
}

bool SegmentPresetResolver::refreshUserPresetSettings(QList<SegmentProperties> &segments,
                                                      const std::optional<VideoInfo> &info) const
{
    const PresetLookup *presets = m_presets.get();
    if (!presets)
        return false;
    bool changed = false;
    for (SegmentProperties &segment : segments) {
        if (!segment.exportSettings || segment.exportSettings->type != ExportType::userPreset
            || !segment.exportSettings->presetId)
            continue;
        const SegmentExportSettings &s = *segment.exportSettings;
        // A mark whose preset is gone keeps its last settings instead of being emptied;
        // isLostPreset() reports it.
        if (!presets->userPreset(*s.presetId))
            continue;
        std::optional<SegmentExportSettings> fresh = presets->userPresetToSegmentExportSettings(*s.presetId, info, false);
        if (!fresh)
            continue;
        // Both fields are set before the comparison, so a difference in snapshots alone never
        // counts as a change. Layout 2 also gets the rebuilt mark past the version test in
        // isLostPreset().
        fresh->resolvedSnapshots = s.resolvedSnapshots;
        fresh->paramVersion = 2;
        // `s` refers to the settings inside the segment, so it has to be compared before the
        // assignment overwrites it.
        if (*fresh != s) {
            segment.exportSettings = std::move(fresh);
            changed = true;
        }
    }
    return changed;
}

SegmentPresetResolver::DefaultTarget SegmentPresetResolver::defaultTarget() const
{
    DefaultTarget target;
    const PresetLookup *presets = m_presets.get();
    // A fresh target is already a stream copy, which is also the result when the chosen built-in
    // id is not in the catalogue.
    if (!presets)
        return target;
    if (const std::optional<PresetLookup::UserPreset> userPreset = presets->defaultPreset()) {
        target.kind = DefaultTarget::Kind::userPreset;
        target.presetId = userPreset->id;
        target.presetName = userPreset->name;
        return target;
    }
    const std::optional<QString> builtInId = presets->defaultBuiltInPresetId();
    if (builtInId && hasBuiltInPreset(*builtInId)) {
        target.kind = DefaultTarget::Kind::builtinPreset;
        target.presetId = *builtInId;
    }
    return target;
}

bool SegmentPresetResolver::carries(const DefaultTarget &target,
                                    const std::optional<SegmentExportSettings> &current) const
{
    if (!current)
        return false;
    // Compares the kind and the preset id, not the encoding settings, so a mark still matches
    // after its preset was edited. A mark without an id matches no preset target, because an empty
    // optional is unequal to any string.
    switch (target.kind) {
    case DefaultTarget::Kind::userPreset:
        return current->type == ExportType::userPreset && current->presetId == target.presetId;
    case DefaultTarget::Kind::builtinPreset:
        return current->type == ExportType::builtinPreset && current->presetId == target.presetId;
    case DefaultTarget::Kind::master:
        return current->type == ExportType::master;
    }
    return false;
}

std::optional<SegmentExportSettings> SegmentPresetResolver::buildMark(const DefaultTarget &target,
                                                                      const std::optional<VideoInfo> &info) const
{
    const ExportPresetSource *source = m_source.get();
    // The two preset cases rely on the target coming from defaultTarget() with the links
    // unchanged: it names a user preset only through a live lookup, and a built-in one only after
    // the source confirmed the id.
    switch (target.kind) {
    case DefaultTarget::Kind::userPreset:
        return m_presets->userPresetToSegmentExportSettings(target.presetId, info, true);
    case DefaultTarget::Kind::builtinPreset:
        return source->buildBuiltInPresetExportParams(target.presetId, info);
    case DefaultTarget::Kind::master:
        if (source)
            return source->buildPresetExportParams(ExportType::master, info);
        {
            // Without the export engine at hand a stream copy needs nothing
            // but its kind and the current layout.
            SegmentExportSettings master;
            master.type = ExportType::master;
            master.paramVersion = 2;
            return master;
        }
    }
    return std::nullopt;
}

QString SegmentPresetResolver::displayName(const DefaultTarget &target) const
{
    switch (target.kind) {
    case DefaultTarget::Kind::userPreset:
        return target.presetName;
    case DefaultTarget::Kind::builtinPreset:
        return ExportPresetCatalog::name(target.presetId);
    case DefaultTarget::Kind::master:
        break;
    }
    return LocalizedDomain::exportType(LocalizedDomain::ExportType::master);
}
