#pragma once

#include "Planning/UserPresetEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The root of a preset exchange file, schema version 2, kind "kadrel.presets".
struct UserPresetDocument {
    static constexpr qint64 currentSchemaVersion = 2;
    static constexpr const char *documentKind = "kadrel.presets";

    qint64 schemaVersion = currentSchemaVersion;
    std::optional<QString> kind = QString::fromLatin1(documentKind);
    std::optional<QDateTime> exportedAt; // read but not used
    QList<UserPresetEntry> presets;

    UserPresetDocument() = default;
    UserPresetDocument(QList<UserPresetEntry> presets, const QDateTime &exportedAt);

    friend bool operator==(const UserPresetDocument &, const UserPresetDocument &) = default;
};

// "schemaVersion" and "presets" required; "kind" and "exportedAt" optional
// ("exportedAt" is ISO 8601 with whole seconds; a fraction fails the document).
void to_json(nlohmann::json &j, const UserPresetDocument &document);
void from_json(const nlohmann::json &j, UserPresetDocument &document);
