/*
 * Converts the root of a preset exchange file to and from JSON, leaving each preset to the
 * conversions of UserPresetEntry. Reading checks keys and types only; UserPresetTransfer::decode
 * judges the version and kind afterwards.
 */
#include "Planning/UserPresetDocument.h"

#include "Foundation/Iso8601WholeSeconds.h"
#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

UserPresetDocument::UserPresetDocument(QList<UserPresetEntry> presets, const QDateTime &exportedAt)
    : exportedAt(exportedAt), presets(std::move(presets))
{
}

void to_json(nlohmann::json &j, const UserPresetDocument &document)
{
    j = nlohmann::json::object();
    j["schemaVersion"] = document.schemaVersion;
    JsonFields::putOptional(j, "kind", document.kind);
    if (document.exportedAt)
        j["exportedAt"] = JsonFields::text(Iso8601WholeSeconds::format(*document.exportedAt));
    j["presets"] = JsonFields::array(document.presets);
}

void from_json(const nlohmann::json &j, UserPresetDocument &document)
{
    // Filled locally and moved out at the end, so a read that throws leaves the caller's document
    // as it was.
    UserPresetDocument d;
    d.schemaVersion = JsonFields::required<qint64>(j, "schemaVersion");
    // An absent kind replaces the member's default with no value, which decode() accepts.
    d.kind = JsonFields::optional<QString>(j, "kind");
    if (const auto stamp = JsonFields::optional<QString>(j, "exportedAt")) {
        d.exportedAt = Iso8601WholeSeconds::parse(*stamp);
        if (!d.exportedAt)
            throw JsonFields::ReadError("/exportedAt", "not an ISO 8601 date-time with whole seconds");
    }
    d.presets = JsonFields::required<QList<UserPresetEntry>>(j, "presets");
    document = std::move(d);
}
