/*
 * Builds the rows of the segment export menu and turns a picked row back into export settings.
 * entries() lays the rows out from top to bottom and ticks the one that matches the current
 * settings. settingsFor() then picks a builder by the row's kind, and for presets by the id that
 * entries() stored in it. Neither function keeps state, so both work from the preset list the
 * caller hands them.
 */
#include "Planning/SegmentExportMenu.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/Settings.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/LocalizedDomain.h"
#include "Planning/ExportParamsBuilder.h"

namespace SegmentExportMenu {

namespace {

// Type and id must both match, so a user preset and a built-in one with the same id are not ticked
// together. Settings without a presetId match no id, not even an empty one.
bool isPreset(const std::optional<SegmentExportSettings> &current, ExportType type, const QString &id)
{
    return current && current->type == type && current->presetId == id;
}

} // namespace

QList<Entry> entries(const std::optional<SegmentExportSettings> &current, const QList<UserExportPreset> &presets,
                     const QSet<QString> &hiddenBuiltIns, bool offersPresetManager)
{
    using Kind = Entry::Kind;
    QList<Entry> result;
    // Having no settings counts as master, so this row is ticked for an unset segment too.
    result.append({Kind::master, L10n::text(L10nKeys::Segment::exportMaster),
                   !current || current->type == ExportType::master, {}});
    result.append({Kind::custom, L10n::text(L10nKeys::Segment::exportCustomMenu),
                   current && current->type == ExportType::custom, {}});
    if (!presets.isEmpty()) {
        result.append({Kind::divider, {}, false, {}});
        result.append({Kind::heading, L10n::text(L10nKeys::Settings::pageMyPresets), false, {}});
        for (const UserExportPreset &preset : presets)
            result.append({Kind::userPreset, preset.name, isPreset(current, ExportType::userPreset, preset.id),
                           preset.id});
    }
    result.append({Kind::divider, {}, false, {}});
    result.append({Kind::heading, L10n::text(L10nKeys::Settings::pagePresets), false, {}});
    for (const ExportPresetSpec &spec : ExportPresetCatalog::specs()) {
        // A hidden preset gets no row even when it is the current choice; the menu then shows no
        // ticked row.
        if (hiddenBuiltIns.contains(spec.presetID))
            continue;
        result.append({Kind::builtInPreset, ExportPresetCatalog::name(spec.presetID),
                       isPreset(current, ExportType::builtinPreset, spec.presetID), spec.presetID});
    }
    result.append({Kind::divider, {}, false, {}});
    result.append({Kind::audio, LocalizedDomain::exportType(ExportType::audio),
                   current && current->type == ExportType::audio, {}});
    if (offersPresetManager) {
        result.append({Kind::divider, {}, false, {}});
        result.append({Kind::presetManager, L10n::text(L10nKeys::Segment::templateManager), false, {}});
    }
    return result;
}

std::optional<SegmentExportSettings> settingsFor(const Entry &entry, const QList<UserExportPreset> &presets,
                                                 const VideoInfo *videoInfo)
{
    switch (entry.kind) {
    case Entry::Kind::master: return ExportParamsBuilder::buildPresetExportParams(ExportType::master, videoInfo);
    case Entry::Kind::audio: return ExportParamsBuilder::buildPresetExportParams(ExportType::audio, videoInfo);
    case Entry::Kind::builtInPreset: return ExportParamsBuilder::buildBuiltInPresetExportParams(entry.id, videoInfo);
    case Entry::Kind::userPreset:
        // The preset is looked up again by id, so one that has left the list gives no settings. If
        // two share an id, the first wins.
        for (const UserExportPreset &preset : presets) {
            if (preset.id == entry.id)
                return ExportParamsBuilder::userPresetToSegmentExportSettings(preset, videoInfo, true);
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace SegmentExportMenu
