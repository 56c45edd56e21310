/*
 * Turns a segment's export settings into a short name and a help text. label() and rowLabel() both
 * go through labelFor() and differ only in the wording flag they pass. labelFor() first settles
 * unset and old records, then decides by type; whatever it cannot name truthfully gets the
 * lost-preset text. tooltip() is independent of this and reads only the stored snapshots.
 */
#include "Planning/SegmentExportSummary.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/LocalizedDomain.h"

namespace SegmentExportSummary {

namespace {

QString lost()
{
    return L10n::text(L10nKeys::Segment::exportLostPreset);
}

// The list's picker and the quick-cut rows name the same choices; they only
// word the default and custom choices differently.
QString labelFor(const std::optional<SegmentExportSettings> &settings, const QList<UserExportPreset> &presets,
                 bool listWording)
{
    if (!settings)
        return L10n::text(listWording ? L10nKeys::SegmentList::exportDefaultMaster
                                      : L10nKeys::Segment::exportDefaultMaster);
    const SegmentExportSettings &s = *settings;
    // This test comes before the switch, so a record it rejects shows as lost even if its preset
    // could still be found by id.
    if (s.paramVersion <= 1 && !ExportTypes::isStreamOrSpecialExport(s.type))
        return lost();
    switch (s.type) {
    case ExportType::custom:
        if (!listWording)
            return LocalizedDomain::exportType(s.type);
        return L10n::text(L10nKeys::SegmentList::exportCustomWithFormat,
                          {s.format == ExportFormat::mov ? QStringLiteral("mov") : QStringLiteral("mp4")});
    case ExportType::userPreset:
        // A missing id and an id that no preset in the list carries both end at the lost text
        // below.
        if (s.presetId) {
            for (const UserExportPreset &preset : presets) {
                if (preset.id == *s.presetId)
                    return preset.name;
            }
        }
        return lost();
    case ExportType::builtinPreset:
        // The catalogue is asked for the spec first, so an unknown id shows as lost and never
        // reaches name().
        if (s.presetId && ExportPresetCatalog::spec(*s.presetId))
            return ExportPresetCatalog::name(*s.presetId);
        return lost();
    case ExportType::unknownPreset: {
        // A snapshot name made only of white space counts as no name.
        const QString name = s.presetNameSnapshot.value_or(QString()).trimmed();
        if (!name.isEmpty())
            return L10n::text(L10nKeys::Segment::exportUnknownPresetWithName, {name});
        return L10n::text(L10nKeys::Segment::exportUnknownPreset);
    }
    case ExportType::master:
    case ExportType::audio:
    case ExportType::proxy:
        // A record that held unreadable values is not really what its type says.
        if (s.preservedRawSettings)
            return lost();
        return LocalizedDomain::exportType(s.type);
    }
    // Each case above returns, so this is reached only when the type holds a value outside the
    // enumeration.
    return lost();
}

} // namespace

QString label(const std::optional<SegmentExportSettings> &settings, const QList<UserExportPreset> &presets)
{
    return labelFor(settings, presets, true);
}

QString rowLabel(const std::optional<SegmentExportSettings> &settings, const QList<UserExportPreset> &presets)
{
    return labelFor(settings, presets, false);
}

QString tooltip(const std::optional<SegmentExportSettings> &settings)
{
    if (settings && settings->resolvedSnapshots) {
        for (const ResolvedPathSnapshot &path : settings->resolvedSnapshots->paths) {
            // Paths that are not usable are skipped; if none is left, the default help is shown.
            if (path.isUsable())
                return path.args.join(QLatin1Char(' '));
        }
    }
    return L10n::text(L10nKeys::SegmentList::exportHelpDefault);
}

} // namespace SegmentExportSummary
