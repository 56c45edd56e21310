/*
 * Turns the application configuration into one JSON object and back, and builds the configuration
 * for a fresh start. Nested settings are converted by their own types, so this code decides only
 * the top-level keys. Reading begins with default values and replaces those for which the JSON
 * yields a value.
 */
#include "Models/AppConfiguration.h"

#include "Models/JsonFields.h"

#include <algorithm>

// from_json() starts from a plain AppConfiguration and not from this one, so the values set here
// do not fill in for keys absent from a file.
AppConfiguration AppConfiguration::fresh()
{
    AppConfiguration configuration;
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
    // A QSet has no stable order, so the names are sorted to make equal sets produce equal output.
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
    // Created before the loop so that an empty map is still written as an object.
    j["exportSpecFolderNames"] = nlohmann::json::object();
    for (auto it = c.exportSpecFolderNames.cbegin(); it != c.exportSpecFolderNames.cend(); ++it)
        j["exportSpecFolderNames"][it.key().toStdString()] = it.value().toStdString();
    j["landscapeSwapsSubtitleAndSegments"] = c.landscapeSwapsSubtitleAndSegments;
}

namespace {

template <typename T>
void readOptional(const nlohmann::json &j, const char *key, T &target)
{
    if (auto value = JsonFields::optional<T>(j, key))
        target = std::move(*value);
}

QMap<QString, QString> readFolderNames(const nlohmann::json &j)
{
    JsonFields::requireObject(j);
    QMap<QString, QString> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        out.insert(QString::fromStdString(it.key()),
                   JsonFields::withPath(JsonFields::pointerToken(it.key()),
                                        [&] { return JsonFields::decode<QString>(it.value()); }));
    }
    return out;
}

} // namespace

void from_json(const nlohmann::json &j, AppConfiguration &configuration)
{
    JsonFields::requireObject(j);
    // Everything is read into a local object and moved out at the end, so an exception halfway
    // leaves the caller's configuration unchanged.
    AppConfiguration c;
    readOptional(j, "version", c.version);
    readOptional(j, "appearance", c.appearance);
    if (auto hidden = JsonFields::optional<QList<QString>>(j, "hiddenExportPresets"))
        c.hiddenExportPresets = QSet<QString>(hidden->begin(), hidden->end());
    readOptional(j, "shortcuts", c.shortcuts);
    readOptional(j, "speedPresets", c.speedPresets);
    readOptional(j, "activeSpeedPresetIndex", c.activeSpeedPresetIndex);
    readOptional(j, "subtitleSettings", c.subtitleSettings);
    readOptional(j, "apiConfig", c.apiConfig);
    readOptional(j, "storage", c.storage);
    readOptional(j, "recognition", c.recognition);
    readOptional(j, "cloud", c.cloud);
    readOptional(j, "exportPresets", c.exportPresets);
    readOptional(j, "fileHistory", c.fileHistory);
    readOptional(j, "segmentGroups", c.segmentGroups);
    // An explicit null is treated like an absent key; any other value goes to readFolderNames(),
    // which requires an object.
    if (const auto it = j.find("exportSpecFolderNames"); it != j.end() && !it->is_null())
        c.exportSpecFolderNames = JsonFields::withPath("/exportSpecFolderNames", [&] { return readFolderNames(*it); });
    readOptional(j, "landscapeSwapsSubtitleAndSegments", c.landscapeSwapsSubtitleAndSegments);
    // Runs even when the key was absent, so the groups pass through normalized() on every
    // successful read.
    c.segmentGroups = SegmentGroupSetting::normalized(c.segmentGroups);
    configuration = std::move(c);
}
