/*
 * Reads the configuration file into a checked AppConfiguration and encodes one back to JSON.
 * Loading goes from a size-limited read through parsing to a repair pass over presets, history and
 * folder names. A read or parse failure rejects the whole file, whereas a bad entry found in the
 * repair pass is dropped or replaced on its own.
 */
#include "Stores/Config/ConfigFile.h"

#include "Foundation/AppLog.h"
#include "Foundation/BoundedFileRead.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/ExportType.h"
#include "Planning/ExportDirectoryNameValidator.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <array>

namespace {

// A real configuration is a few kilobytes.
constexpr qint64 kMaxConfigFileBytes = qint64(16) * 1024 * 1024;

struct LegacyPresetName {
    const char16_t *name;
    Step wheel;
};

// The names the speed presets were stored with before they were localised,
// with the wheel step those versions gave each position.
const std::array<LegacyPresetName, ConfigFile::speedPresetCount> &legacyPresetNames()
{
    // Looked up by position, so the rows must stay in the order of the default presets.
    static const std::array<LegacyPresetName, ConfigFile::speedPresetCount> table{{
        {u"逐帧", Step::frames(1)},
        {u"精细", Step::frames(1)},
        {u"标准", Step::frames(5)},
        {u"粗剪", Step::seconds(1)},
        {u"快速浏览", Step::seconds(2)},
    }};
    return table;
}

// Folder names may be stored under an export type's raw value or a built-in preset's id.
QStringList allowedSpecFolderKeys()
{
    QStringList keys;
    for (ExportType type : allCases<ExportType>())
        keys << rawValue(type);
    keys << ExportPresetCatalog::presetIDs();
    return keys;
}

} // namespace

QSet<QString> ConfigFile::builtInOnly(const QSet<QString> &ids)
{
    const QStringList known = ExportPresetCatalog::presetIDs();
    QSet<QString> out;
    for (const QString &id : ids) {
        if (known.contains(id))
            out.insert(id);
    }
    return out;
}

ConfigFile::LoadResult ConfigFile::load(const QString &path)
{
    LoadResult result;
    // A missing file is no failure: the result goes back as constructed, with no warning logged.
    if (!QFileInfo::exists(path))
        return result;

    auto fail = [&](const QString &error) {
        qCWarning(AppLog::config).noquote() << QStringLiteral("加载配置失败，使用默认值: %1").arg(error);
        result.status = LoadStatus::unreadable;
        result.error = error;
        return result;
    };

    // Regular files of a sane size only: a FIFO or a device named
    // "config.json" would otherwise hold the start of the application.
    const BoundedFileRead read = BoundedFileRead::read(path, kMaxConfigFileBytes);
    if (!read.ok())
        return fail(read.description());

    // Filled apart from the result, so a parse that throws halfway leaves no partial values in
    // what the caller receives.
    AppConfiguration configuration;
    try {
        configuration = JsonInput::parse(read.data).get<AppConfiguration>();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }

    configuration.speedPresets = normalizedPresets(configuration.speedPresets);
    // Checked against the fixed count, which holds because the line above has just brought the
    // list to that length.
    if (configuration.activeSpeedPresetIndex < 0 || configuration.activeSpeedPresetIndex >= speedPresetCount)
        configuration.activeSpeedPresetIndex = 0;
    configuration.hiddenExportPresets = builtInOnly(configuration.hiddenExportPresets);

    // The list is keyed by path and holds at most 20 entries; a file edited by
    // hand or by another program may break either rule. The first (newest)
    // entry of a path wins.
    QSet<QString> seenPaths;
    QList<FileHistoryItem> history;
    for (const auto &item : std::as_const(configuration.fileHistory)) {
        // Counts the entries kept, not those read, so repeated paths do not use up places.
        if (history.size() == maxFileHistory)
            break;
        if (seenPaths.contains(item.filePath))
            continue;
        seenPaths.insert(item.filePath);
        history.append(item);
    }
    configuration.fileHistory = history;

    const QStringList allowedKeys = allowedSpecFolderKeys();
    QMap<QString, QString> folderNames;
    for (auto it = configuration.exportSpecFolderNames.cbegin(); it != configuration.exportSpecFolderNames.cend();
         ++it) {
        if (!allowedKeys.contains(it.key()))
            continue;
        const auto trimmed = ExportDirectoryNameValidator::normalizedInput(it.value());
        // The validator returns an issue for a name it rejects; such an entry is left out and the
        // others are kept.
        if (!trimmed || ExportDirectoryNameValidator::issue(*trimmed))
            continue;
        folderNames.insert(it.key(), *trimmed);
    }
    configuration.exportSpecFolderNames = folderNames;

    result.status = LoadStatus::loaded;
    result.configuration = std::move(configuration);
    return result;
}

// Cuts extra presets and fills missing ones from the defaults of the same position: three stored
// presets keep places 0 to 2 and get the defaults from place 3 on.
QList<SpeedPreset> ConfigFile::normalizedPresets(const QList<SpeedPreset> &presets)
{
    const QList<SpeedPreset> defaults = SpeedPreset::defaultPresets();
    QList<SpeedPreset> out = presets.mid(0, speedPresetCount);
    while (out.size() < speedPresetCount)
        out.append(defaults.at(out.size()));
    for (int i = 0; i < speedPresetCount; ++i) {
        SpeedPreset &preset = out[i];
        const auto &legacy = legacyPresetNames()[std::size_t(i)];
        const SpeedPreset &standard = defaults.at(i);
        // The old name is cleared only if the steps are untouched too. At position 2, "标准" with
        // default fast-forward and rewind and a wheel of 5 frames loses its name; with another
        // rewind step it counts as the user's own and keeps it.
        if (preset.name == QString::fromUtf16(legacy.name) && preset.fastForward == standard.fastForward
            && preset.rewind == standard.rewind && (preset.wheel == standard.wheel || preset.wheel == legacy.wheel))
            preset.name.clear();
    }
    return out;
}

QByteArray ConfigFile::encode(const AppConfiguration &configuration)
{
    // Encodes the values as given; the repairs made by load are not repeated here.
    return JsonFileWriter::encode(nlohmann::json(configuration), JsonFileWriter::Layout::escapedSlashes);
}
