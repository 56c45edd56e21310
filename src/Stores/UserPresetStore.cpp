/*
 * Keeps the user's export presets and the default export choice in memory and mirrors them to one
 * JSON file. The constructor loads the file and drops a default that no longer resolves. Changes
 * follow one path: copy the list, edit the copy, hand it to `setPresets`, which signals only a
 * real difference, then call `save`. `setPresets` and `setDefault` do not write, so each operation
 * must save after its last change. The default is a pair, a type and an id, and the id is
 * meaningful only together with its type.
 */
#include "Stores/UserPresetStore.h"

#include "Infrastructure/AppLog.h"
#include "Infrastructure/ExportDirectoryNameValidator.h"
#include "Infrastructure/ExportPresetCatalog.h"
#include "Infrastructure/JsonFileWriter.h"
#include "Infrastructure/UnreadableFileKeeper.h"
#include "Infrastructure/UserPresetTransfer.h"
#include "Models/JsonFields.h"
#include "Stores/ConfigStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

void to_json(nlohmann::json &j, const UserPresetStoreFile &file)
{
    j = nlohmann::json::object();
    j["defaultExportType"] = file.defaultExportType;
    JsonFields::putOptional(j, "defaultPresetId", file.defaultPresetId);
    j["presets"] = JsonFields::array(file.presets);
}

// Fills a local object first, so an exception from a bad field leaves `file` as it was.
void from_json(const nlohmann::json &j, UserPresetStoreFile &file)
{
    UserPresetStoreFile out;
    out.defaultExportType = JsonFields::required<ExportType>(j, "defaultExportType");
    out.defaultPresetId = JsonFields::optional<QString>(j, "defaultPresetId");
    out.presets = JsonFields::required<QList<UserExportPreset>>(j, "presets");
    file = std::move(out);
}

namespace {

QString idText(const std::optional<QString> &id)
{
    return id.value_or(QStringLiteral("无"));
}

// A stored folder name is used only when it is a valid name after trimming.
std::optional<QString> cleanedFolderName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const auto trimmed = ExportDirectoryNameValidator::normalizedInput(*name);
    // A rejected name is dropped without an error: the preset still loads, just without a folder
    // name.
    if (!trimmed || ExportDirectoryNameValidator::issue(*trimmed))
        return std::nullopt;
    return trimmed;
}

} // namespace

UserPresetStore::UserPresetStore(const QString &filePath, QObject *parent)
    : QObject(parent), m_filePath(filePath.isEmpty() ? defaultFilePath() : filePath)
{
    // Loading runs inside the constructor, before anyone can connect, so `load` sets the fields
    // directly and emits nothing.
    load();
}

QString UserPresetStore::defaultFilePath()
{
    return QDir(ConfigStore::defaultFolder()).filePath(QStringLiteral("presets.json"));
}

// --- Loading and saving ----------------------------------------------------

void UserPresetStore::load()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("创建预设目录失败: %1").arg(folder);
        return;
    }
    // No file yet is the normal first start: the fields keep their initial values, and nothing is
    // written until something changes.
    if (!QFileInfo::exists(m_filePath))
        return;

    UserPresetStoreFile file;
    try {
        QFile input(m_filePath);
        // An open failure is thrown so that it takes the same path as a parse or field error.
        if (!input.open(QIODevice::ReadOnly))
            throw std::runtime_error(input.errorString().toStdString());
        const QByteArray bytes = input.readAll();
        file = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size()).get<UserPresetStoreFile>();
    } catch (const std::exception &e) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("加载预设失败，使用空列表: %1").arg(QString::fromUtf8(e.what()));
        // Loading is all or nothing: one unreadable preset leaves the whole list empty. The flag
        // makes `save` put the old file aside before writing, or the first change would replace
        // content that could not be read.
        m_unreadableFileOnDisk = true;
        return;
    }

    // Cleaned names reach the disk with the next save; a dropped name does not trigger one by
    // itself.
    for (auto &preset : file.presets)
        preset.exportFolderName = cleanedFolderName(preset.exportFolderName);
    m_presets = file.presets;

    // The fallback is master without an id, and the stored choice replaces it only if its id
    // resolves. `m_presets` must be filled by now, because `indexOf` searches it. A file naming
    // user preset "a" with no such preset in its list ends as master.
    ExportType type = ExportType::master;
    std::optional<QString> id;
    if (file.defaultExportType == ExportType::userPreset && file.defaultPresetId
        && indexOf(*file.defaultPresetId) >= 0) {
        type = ExportType::userPreset;
        id = file.defaultPresetId;
    } else if (file.defaultExportType == ExportType::builtinPreset && file.defaultPresetId
               && ExportPresetCatalog::spec(*file.defaultPresetId)) {
        type = ExportType::builtinPreset;
        id = file.defaultPresetId;
    }
    m_defaultExportType = type;
    m_defaultPresetId = id;

    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("已加载 %1 个预设, 默认导出类型 %2, 默认预设 %3")
                                               .arg(m_presets.size())
                                               .arg(rawValue(type), idText(id));

    // Also true for master stored with a leftover id: the id is cleared, and the corrected pair is
    // written back so that the next start finds it consistent.
    if (type != file.defaultExportType || id != file.defaultPresetId) {
        save();
        qCInfo(AppLog::exportLog).noquote() << QStringLiteral("已清理无效默认导出配置，回退母版");
    }
}

// Errors of type `JsonWriteError` are logged and not passed on. Memory then stays ahead of the
// file until a later save succeeds, so the `true` returned by the operations means the id was
// found, not that the file was written.
void UserPresetStore::save()
{
    try {
        const QString folder = QFileInfo(m_filePath).absolutePath();
        if (!QDir().mkpath(folder))
            throw JsonWriteError(QStringLiteral("%1: cannot create the folder").arg(folder));
        const nlohmann::json document = UserPresetStoreFile{m_defaultExportType, m_defaultPresetId, m_presets};
        // The document is encoded before the existing file is touched, so a failure here leaves
        // the disk unchanged.
        const QByteArray bytes = JsonFileWriter::encode(document);
        if (m_unreadableFileOnDisk) {
            if (QFileInfo::exists(m_filePath)) {
                const auto kept = UnreadableFileKeeper::setAside(m_filePath, QDateTime::currentDateTimeUtc());
                // Throwing here skips the write and leaves the flag set: the unreadable file stays
                // in place, and the next save tries again to keep it.
                if (!kept)
                    throw JsonWriteError(
                        QStringLiteral("%1: the unreadable file could not be kept aside").arg(m_filePath));
                qCWarning(AppLog::exportLog).noquote() << QStringLiteral("无法读取的预设文件已保留为 %1").arg(*kept);
            }
            // Reached once the unreadable file has been kept or is found to be gone, so later
            // saves can write directly.
            m_unreadableFileOnDisk = false;
        }
        JsonFileWriter::writeBytes(m_filePath, bytes);
    } catch (const JsonWriteError &e) {
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("保存预设失败: %1").arg(e.message());
    }
}

// --- State changes ---------------------------------------------------------

void UserPresetStore::setDefault(ExportType type, std::optional<QString> id)
{
    // Both comparisons come before the assignments, and both signals after them, so a slot on
    // either signal sees the new type together with its new id.
    const bool typeChanged = type != m_defaultExportType;
    const bool idChanged = id != m_defaultPresetId;
    m_defaultExportType = type;
    m_defaultPresetId = std::move(id);
    if (typeChanged)
        Q_EMIT defaultExportTypeChanged();
    if (idChanged)
        Q_EMIT defaultPresetIdChanged();
}

void UserPresetStore::setPresets(QList<UserExportPreset> presets)
{
    if (presets == m_presets)
        return;
    m_presets = std::move(presets);
    Q_EMIT presetsChanged();
}

int UserPresetStore::indexOf(const QString &id) const
{
    // Returns the first match, or -1 when there is none; the index holds only until the list
    // changes.
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i).id == id)
            return i;
    }
    return -1;
}

// --- Reads -------------------------------------------------------------------

std::optional<UserExportPreset> UserPresetStore::get(const QString &id) const
{
    const int index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_presets.at(index);
}

std::optional<UserExportPreset> UserPresetStore::defaultPreset() const
{
    // The same id field serves user and built-in presets, so the type decides which list it is
    // looked up in.
    if (m_defaultExportType != ExportType::userPreset || !m_defaultPresetId)
        return std::nullopt;
    return get(*m_defaultPresetId);
}

std::optional<ExportPresetSpec> UserPresetStore::defaultBuiltInPreset() const
{
    if (m_defaultExportType != ExportType::builtinPreset || !m_defaultPresetId)
        return std::nullopt;
    return ExportPresetCatalog::spec(*m_defaultPresetId);
}

// --- Operations --------------------------------------------------------------

void UserPresetStore::setDefaultExportType(ExportType type)
{
    // Only master can be chosen here, since the other types need an id; those go through
    // `setDefaultPreset` and `setDefaultBuiltInPreset`.
    if (type != ExportType::master)
        return;
    if (m_defaultExportType == ExportType::master && !m_defaultPresetId)
        return;
    setDefault(ExportType::master, std::nullopt);
    save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("设置默认导出类型: %1").arg(QStringLiteral("master"));
}

void UserPresetStore::setDefaultBuiltInPreset(const QString &presetId)
{
    // An unknown id is refused before anything changes, so the current default stays in force.
    if (!ExportPresetCatalog::spec(presetId)) {
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("设置默认内置预设失败: 不存在 id=%1").arg(presetId);
        return;
    }
    if (m_defaultExportType == ExportType::builtinPreset && m_defaultPresetId == presetId)
        return;
    setDefault(ExportType::builtinPreset, presetId);
    save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("设置默认内置预设: id=%1").arg(presetId);
}

void UserPresetStore::setDefaultPreset(const QString &presetId)
{
    if (!get(presetId)) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("设置默认预设失败: 预设不存在 id=%1").arg(presetId);
        return;
    }
    // Choosing the current default again causes no signal and no write.
    if (m_defaultExportType == ExportType::userPreset && m_defaultPresetId == presetId)
        return;
    setDefault(ExportType::userPreset, presetId);
    save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("设置默认预设: id=%1").arg(presetId);
}

// Builds a complete preset from settings that may be partly empty. Format, encoder preset, rate
// control mode, CRF and bitrate get fallbacks (mp4, medium, crf, 23, 8.0); the other settings are
// copied as they are.
UserExportPreset UserPresetStore::makePreset(const QString &id, const QString &name,
                                             const SegmentExportSettings &settings)
{
    UserExportPreset p;
    p.id = id;
    p.name = name;
    p.format = settings.format.value_or(ExportFormat::mp4);
    p.size = settings.size;
    p.fps = settings.fps;
    p.codec = settings.codec;
    p.audioMode = settings.audioMode;
    p.keyframeSeconds = settings.keyframeSeconds;
    p.profile = settings.profile;
    p.preset = settings.preset.value_or(EncoderPreset::medium);
    p.av1Speed = settings.av1Speed;
    p.proresProfile = settings.proresProfile;
    p.rateControlMode = settings.rateControlMode.value_or(RateControlMode::crf);
    p.crf = settings.crf.value_or(23);
    p.bitrate = settings.bitrate.value_or(8.0);
    p.engine = settings.engine;
    p.hardwareEngines = settings.hardwareEngines;
    p.useHardwareEncoder = settings.useHardwareEncoder;
    p.downgradeEnabled = settings.downgradeEnabled;
    p.faststart = settings.faststart;
    p.extraParams = settings.extraParams;
    p.preserveMetadata = settings.preserveMetadata;
    // The folder name is not part of the settings, so a rebuilt preset starts without one and
    // `update` has to put it back.
    p.exportFolderName = std::nullopt;
    return p;
}

UserExportPreset UserPresetStore::add(const QString &name, const SegmentExportSettings &settings)
{
    const UserExportPreset preset = makePreset(UserPresetTransfer::makeUserPresetId(), name, settings);
    // Edits go to a copy because `setPresets` compares it with `m_presets`; changing the member
    // directly would leave no difference to signal.
    QList<UserExportPreset> presets = m_presets;
    presets.append(preset);
    setPresets(std::move(presets));
    save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("新增预设: %1 id=%2").arg(preset.name, preset.id);
    return preset;
}

// An absent argument leaves its part alone, and a name that is blank after trimming is ignored.
// Given settings replace the old ones entirely and are not merged: a stored CRF of 18 becomes 23
// if the new settings have no CRF.
bool UserPresetStore::update(const QString &id, const std::optional<QString> &name,
                             const std::optional<SegmentExportSettings> &settings)
{
    const int index = indexOf(id);
    if (index < 0)
        return false;
    QList<UserExportPreset> presets = m_presets;
    // Non-const indexing detaches the copy, so writing through this reference does not alter
    // `m_presets`.
    UserExportPreset &stored = presets[index];
    if (name) {
        const QString trimmed = name->trimmed();
        if (!trimmed.isEmpty())
            stored.name = trimmed;
    }
    if (settings) {
        // `stored.name` already holds the new name if one was given, so a rename and new settings
        // work in a single call.
        UserExportPreset rebuilt = makePreset(id, stored.name, *settings);
        rebuilt.exportFolderName = stored.exportFolderName;
        stored = std::move(rebuilt);
    }
    setPresets(std::move(presets));
    save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("更新预设: id=%1").arg(id);
    return true;
}

QList<UserExportPreset> UserPresetStore::conflictingPresets(const QList<UserExportPreset> &incoming) const
{
    QList<UserExportPreset> out;
    for (const auto &preset : incoming) {
        // Presets without an id cannot conflict, because the import gives them a new one. Only the
        // stored list is compared; repeats within `incoming` are dealt with during the import.
        if (!preset.id.isEmpty() && indexOf(preset.id) >= 0)
            out.append(preset);
    }
    return out;
}

// Merges a batch into a copy of the list. Each incoming preset either replaces a stored one or is
// appended, so `updated` plus `added` equals the batch size.
UserPresetStore::ImportSummary UserPresetStore::importPresets(const QList<UserExportPreset> &incoming,
                                                              ImportMode mode)
{
    ImportSummary summary;
    if (incoming.isEmpty())
        return summary;

    QList<UserExportPreset> presets = m_presets;
    QSet<QString> names;
    for (const auto &preset : presets)
        names.insert(preset.name);
    QSet<QString> seen;

    // Suppose "a" is stored and the batch holds "a" twice in overwrite mode. The first replaces
    // the stored preset; the second is found in `seen`, gets a new id and is appended, giving one
    // updated and one added.
    for (const UserExportPreset &incomingPreset : incoming) {
        UserExportPreset result = incomingPreset;
        bool freshId = incomingPreset.id.trimmed().isEmpty();
        if (!freshId) {
            if (seen.contains(incomingPreset.id)) {
                // Without this, a repeated id would overwrite the preset imported a moment before,
                // or put the same id in the list twice.
                freshId = true;
            } else {
                seen.insert(incomingPreset.id);
                const auto stored = std::find_if(presets.begin(), presets.end(), [&](const UserExportPreset &p) {
                    return p.id == incomingPreset.id;
                });
                if (stored != presets.end()) {
                    if (mode == ImportMode::overwrite) {
                        // The old name is released first, or "Web" replacing "Web" would find its
                        // own name taken.
                        names.remove(stored->name);
                        result.name = UserPresetTransfer::uniqueName(incomingPreset.name, names);
                        // An import without a folder name keeps the one already set for the stored
                        // preset.
                        if (!result.exportFolderName)
                            result.exportFolderName = stored->exportFolderName;
                        *stored = result;
                        names.insert(result.name);
                        ++summary.updated;
                        continue;
                    }
                    // Outside overwrite mode the stored preset stays untouched and the imported
                    // one joins it under a new id.
                    freshId = true;
                }
            }
        }
        if (freshId)
            result.id = UserPresetTransfer::makeUserPresetId();
        result.name = UserPresetTransfer::uniqueName(incomingPreset.name, names);
        presets.append(result);
        // Recorded at once, so that later presets in the same batch are also kept apart from this
        // name.
        names.insert(result.name);
        ++summary.added;
    }

    // The whole batch ends in at most one `presetsChanged` and one save.
    setPresets(std::move(presets));
    save();
    qCInfo(AppLog::exportLog).noquote()
        << QStringLiteral("导入预设: 新增 %1 个, 覆盖 %2 个").arg(summary.added).arg(summary.updated);
    return summary;
}

bool UserPresetStore::remove(const QString &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return false;
    QList<UserExportPreset> presets = m_presets;
    presets.removeAt(index);
    setPresets(std::move(presets));
    // The list is already updated here, so during `presetsChanged` a default pointing at the
    // removed preset simply resolves to none. Resetting the default before the single save keeps
    // the written file from naming a preset it no longer contains.
    if (m_defaultPresetId == id) {
        setDefault(ExportType::master, std::nullopt);
        qCInfo(AppLog::exportLog).noquote() << QStringLiteral("默认预设已删除，回退默认导出类型为母版");
    }
    save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("删除预设: id=%1").arg(id);
    return true;
}

bool UserPresetStore::setExportFolderName(const QString &id, const std::optional<QString> &name)
{
    const int index = indexOf(id);
    if (index < 0)
        return false;
    // An absent name, or one that normalises to nothing, clears the folder name.
    const std::optional<QString> value = name ? ExportDirectoryNameValidator::normalizedInput(*name) : std::nullopt;
    // An unchanged value still counts as success, but nothing is signalled or written.
    if (value == m_presets.at(index).exportFolderName)
        return true;
    QList<UserExportPreset> presets = m_presets;
    presets[index].exportFolderName = value;
    setPresets(std::move(presets));
    save();
    return true;
}
