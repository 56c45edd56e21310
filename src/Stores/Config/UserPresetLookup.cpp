/*
 * Turns each lookup into one call on the preset store and cuts the answer down to what a segment
 * mark needs: an id with its name, a built-in id, or export settings. The store is held through a
 * QPointer, which becomes null when the store is destroyed, so a lookup made after that finds
 * nothing instead of reaching a dead object.
 */
#include "Stores/Config/UserPresetLookup.h"

#include "Planning/ExportParamsBuilder.h"
#include "Stores/Config/UserPresetStore.h"

namespace {

PresetLookup::UserPreset summaryOf(const UserExportPreset &preset)
{
    return {preset.id, preset.name};
}

} // namespace

UserPresetLookup::UserPresetLookup(UserPresetStore *presets)
    : m_presets(presets)
{
}

std::optional<PresetLookup::UserPreset> UserPresetLookup::userPreset(const QString &presetId) const
{
    if (!m_presets)
        return std::nullopt;
    const std::optional<UserExportPreset> preset = m_presets->get(presetId);
    if (!preset)
        return std::nullopt;
    return summaryOf(*preset);
}

std::optional<PresetLookup::UserPreset> UserPresetLookup::defaultPreset() const
{
    if (!m_presets)
        return std::nullopt;
    const std::optional<UserExportPreset> preset = m_presets->defaultPreset();
    if (!preset)
        return std::nullopt;
    return summaryOf(*preset);
}

std::optional<QString> UserPresetLookup::defaultBuiltInPresetId() const
{
    if (!m_presets)
        return std::nullopt;
    const std::optional<ExportPresetSpec> spec = m_presets->defaultBuiltInPreset();
    if (!spec)
        return std::nullopt;
    return spec->presetID;
}

std::optional<SegmentExportSettings> UserPresetLookup::userPresetToSegmentExportSettings(
    const QString &presetId, const std::optional<VideoInfo> &videoInfo, bool includeSnapshot) const
{
    if (!m_presets)
        return std::nullopt;
    const std::optional<UserExportPreset> preset = m_presets->get(presetId);
    if (!preset)
        return std::nullopt;
    // The builder takes a pointer, null for an unknown video. It points into the caller's
    // optional, which outlives this call.
    return ExportParamsBuilder::userPresetToSegmentExportSettings(*preset, videoInfo ? &*videoInfo : nullptr,
                                                                  includeSnapshot);
}
