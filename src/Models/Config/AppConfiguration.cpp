/*
 * Creates a new user's configuration and converts the whole configuration to and from JSON,
 * leaving each nested part to its own conversion. Reading starts from the member defaults,
 * overlays the keys that are present, normalises the segment groups and only then replaces the
 * target. A new setting needs an entry in both to_json() and the field table, or it is lost
 * between runs.
 */
#include "Models/Config/AppConfiguration.h"

#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>

// Differs from a default-constructed record, which stands for a file with keys missing: that one
// has version 3 and no segment groups.
AppConfiguration AppConfiguration::fresh()
{
    AppConfiguration configuration;
    // Set explicitly because the member default is the older 3, the version a file without the key
    // is taken to have.
    configuration.version = currentVersion;
    configuration.recognition.backend = RecognitionBackend::cloud;
    configuration.segmentGroups = SegmentGroupSetting::defaults();
    return configuration;
}

void to_json(nlohmann::json &j, const AppConfiguration &c)
{
    j = nlohmann::json::object();
    j["version"] = c.version;
    j["appearance"] = c.appearance;
    // A QSet has no fixed order; sorting keeps the written file the same as long as the set is the
    // same.
    QStringList hidden(c.hiddenExportPresets.begin(), c.hiddenExportPresets.end());
    std::sort(hidden.begin(), hidden.end());
    j["hiddenExportPresets"] = JsonFields::texts(hidden);
    j["shortcuts"] = c.shortcuts;
    j["speedPresets"] = JsonFields::array(c.speedPresets);
    j["activeSpeedPresetIndex"] = c.activeSpeedPresetIndex;
    j["subtitleSettings"] = c.subtitleSettings;
    j["apiConfig"] = c.apiConfig;
    j["storage"] = c.storage;
    j["recognition"] = c.recognition;
    j["cloud"] = c.cloud;
    j["exportPresets"] = JsonFields::array(c.exportPresets);
    j["fileHistory"] = JsonFields::array(c.fileHistory);
    j["segmentGroups"] = JsonFields::array(c.segmentGroups);
    // Set to an object first, so that an empty map is written as {} and not left out.
    j["exportSpecFolderNames"] = nlohmann::json::object();
    for (auto it = c.exportSpecFolderNames.cbegin(); it != c.exportSpecFolderNames.cend(); ++it)
        j["exportSpecFolderNames"][it.key().toStdString()] = it.value().toStdString();
    j["landscapeSwapsSubtitleAndSegments"] = c.landscapeSwapsSubtitleAndSegments;
}

namespace {

// Reads the map entry by entry, because its keys are the user's data and cannot be listed in the
// field table. One value that is not a text fails the whole map.
QMap<QString, QString> readFolderNames(const nlohmann::json &j)
{
    JsonFields::requireObject(j);
    QMap<QString, QString> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // The entry's key becomes part of the error path, so a bad value can be found among many.
        out.insert(QString::fromStdString(it.key()),
                   JsonFields::withPath(JsonFields::pointerToken(it.key()),
                                        [&] { return JsonFields::decode<QString>(it.value()); }));
    }
    return out;
}

} // namespace

void from_json(const nlohmann::json &j, AppConfiguration &configuration)
{
    using namespace JsonFields;
    using R = AppConfiguration;
    // Every key may be missing or null: the file then keeps that setting's default.
    static const FieldTable<R> fields{
        defaultedField("version", &R::version),
        defaultedField("appearance", &R::appearance),
        [](const nlohmann::json &object, R &c) {
            // The file holds a list, which becomes a set: repeated ids collapse into one, and an
            // absent list keeps the default.
            if (auto hidden = optional<QList<QString>>(object, "hiddenExportPresets"))
                c.hiddenExportPresets = QSet<QString>(hidden->begin(), hidden->end());
        },
        defaultedField("shortcuts", &R::shortcuts),
        defaultedField("speedPresets", &R::speedPresets),
        defaultedField("activeSpeedPresetIndex", &R::activeSpeedPresetIndex),
        defaultedField("subtitleSettings", &R::subtitleSettings),
        defaultedField("apiConfig", &R::apiConfig),
        defaultedField("storage", &R::storage),
        defaultedField("recognition", &R::recognition),
        defaultedField("cloud", &R::cloud),
        defaultedField("exportPresets", &R::exportPresets),
        defaultedField("fileHistory", &R::fileHistory),
        defaultedField("segmentGroups", &R::segmentGroups),
        [](const nlohmann::json &object, R &c) {
            // Absent and null both keep the default map; any other value has to be an object,
            // which readFolderNames() checks.
            if (const auto it = object.find("exportSpecFolderNames"); it != object.end() && !it->is_null())
                c.exportSpecFolderNames =
                    withPath("/exportSpecFolderNames", [&] { return readFolderNames(*it); });
        },
        defaultedField("landscapeSwapsSubtitleAndSegments", &R::landscapeSwapsSubtitleAndSegments),
    };
    AppConfiguration c = readRecord(j, fields);
    // Runs after the table and not within it, so the groups are also normalised when the key is
    // absent and the list is still empty.
    c.segmentGroups = SegmentGroupSetting::normalized(c.segmentGroups);
    // The last step, so an exception during reading leaves the caller's configuration as it was.
    configuration = std::move(c);
}
