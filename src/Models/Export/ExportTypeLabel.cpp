/*
 * Turns an export type's raw text or a preset id into a localised label: it tries a fixed table
 * first, then the built-in preset catalogue, then the user-preset prefix, and otherwise returns
 * the caller's fallback.
 */
#include "Models/Export/ExportTypeLabel.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nKeys/Segment.h"
#include "Models/Export/ExportPresetCatalog.h"

#include <array>
#include <utility>

namespace ExportTypeLabel {

QString text(const QString &id, const QString &fallback)
{
    // Function-local: the key constants are globals of another file.
    static const std::array<std::pair<const char *, const L10nKey *>, 7> typeKeys{{
        {"master", &L10nKeys::Segment::exportMaster},
        {"custom", &L10nKeys::Segment::exportCustom},
        {"user-preset", &L10nKeys::Progress::exportPreset},
        {"builtin-preset", &L10nKeys::Progress::exportPreset},
        {"unknown-preset", &L10nKeys::Segment::exportUnknownPreset},
        {"audio", &L10nKeys::Segment::exportAudio},
        {"proxy", &L10nKeys::Segment::exportProxy},
    }};
    for (const auto &[raw, key] : typeKeys) {
        if (id == QLatin1String(raw))
            return L10n::text(*key);
    }
    if (ExportPresetCatalog::spec(id))
        return ExportPresetCatalog::name(id);
    // Only the prefix is tested, so an id whose user preset no longer exists still gets the
    // generic preset label.
    if (id.startsWith(QLatin1String("kadrel.user.")))
        return L10n::text(L10nKeys::Progress::exportPreset);
    return fallback;
}

} // namespace ExportTypeLabel
