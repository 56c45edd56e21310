/*
 * Keeps the configuration in memory, announces what changed in it and gets it into "config.json".
 * Setters edit through change(), which compares the result with a copy taken before, tells the
 * secrets object and emits a signal per differing part; the setter then saves at once or after a
 * delay. A save first syncs the secrets with the credential store, then sets an unreadable old
 * file aside, then hands a snapshot to the writer. Each write carries a sequence number, under
 * which its outcome is recorded in m_pending; the unsaved-edits methods answer from there. The
 * constructor loads, starts the secrets and migrates, in that order.
 */
#include "Stores/Config/ConfigStore.h"

#include "Foundation/AppDataFolder.h"
#include "Foundation/AppLog.h"
#include "Foundation/SerialFileWriter.h"
#include "Foundation/UnreadableFileKeeper.h"
#include "Models/LocalizedDomain.h"
#include "Planning/ExportDirectoryNameValidator.h"
#include "Platform/QtKeychainCredentialStore.h"
#include "Stores/QtSaveDelayTimer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Answers the project store's questions about recent files from the configuration.
class ConfigStore::HistoryAccess final : public FileHistoryAccess
{
public:
    explicit HistoryAccess(ConfigStore &store) : m_store(store) {}

    QList<Entry> fileHistory() const override
    {
        QList<Entry> entries;
        for (const auto &item : m_store.fileHistory())
            entries.append({item.filePath, item.fileName, item.timestamp});
        return entries;
    }
    void addFileHistory(const QString &filePath, const QString &fileName) override
    {
        m_store.addFileHistory(filePath, fileName);
    }
    // The index is a position in the list as it stands now, so an entry added since fileHistory()
    // was read shifts it. The store ignores an index out of range.
    void removeFromHistory(int index) override { m_store.removeFromHistory(index); }
    void clearFileHistory() override { m_store.clearFileHistory(); }

private:
    // The store owns this object, so the reference holds for the adapter's whole life.
    ConfigStore &m_store;
};

namespace {

constexpr int maxFileHistory = ConfigFile::maxFileHistory;
constexpr int speedPresetCount = ConfigFile::speedPresetCount;

// Spaces and tabs only: a key that is just a line break still counts as typed.
QString trimmedOfSpacesAndTabs(const QString &text)
{
    // " \tkey " has 6 characters: begin moves to 2, end to 5, and mid(2, 3) gives "key". In a text
    // of blanks alone begin reaches end, the second loop does not run and the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

// --- Construction -----------------------------------------------------------

QString ConfigStore::defaultFolder()
{
    return AppDataFolder::path();
}

// Reads the appearance without building a store, so nothing is migrated or written and the
// credential store is not touched. A missing or unreadable file gives the appearance of a fresh
// configuration.
AppearanceMode ConfigStore::storedAppearance(const QString &folder)
{
    const LoadResult loaded = load(QDir(folder).filePath(QStringLiteral("config.json")));
    return loaded.configuration.value_or(AppConfiguration::fresh()).appearance;
}

ConfigStore::ConfigStore() : ConfigStore(Options{}) {}

// An option left empty gets its working default here. The secrets object receives a reference to
// m_configuration, not a copy, so it follows later edits by itself; its start() must wait until
// the file's values are in place.
ConfigStore::ConfigStore(Options options, QObject *parent)
    : QObject(parent),
      m_folder(options.folder.isEmpty() ? defaultFolder() : options.folder),
      m_saveTimer(options.saveTimer ? std::move(options.saveTimer) : std::make_unique<QtSaveDelayTimer>()),
      m_saveDelay(options.saveDelay),
      m_applyAppearance(std::move(options.applyAppearance)),
      m_now(options.now ? std::move(options.now) : [] { return QDateTime::currentDateTimeUtc(); }),
      m_historyAccess(std::make_unique<HistoryAccess>(*this)),
      m_writer(options.writer ? std::move(options.writer) : std::make_shared<SerialFileWriter>()),
      m_secrets(std::make_unique<ConfigSecrets>(
          options.credentials ? std::move(options.credentials) : std::make_shared<QtKeychainCredentialStore>(),
          m_configuration,
          ConfigSecrets::Hooks{[this](Secret secret, const QString &stored) {
                                   // Going through change() makes a stored secret signal like an
                                   // edit. ConfigSecrets ignores the resulting noteEdit() while it
                                   // applies a value, so the secret is not taken for the user's
                                   // change. No save follows, as the file never holds secrets.
                                   change([&](AppConfiguration &c) { ConfigSecrets::secretRef(c, secret) = stored; });
                                   if (secret == Secret::cloudAPIKey)
                                       Q_EMIT storedCloudKeyLoaded();
                               },
                               [this] { Q_EMIT credentialStoreUnavailable(); }}))
{
    connect(&m_pending, &PendingEditsSignal::changed, this, &ConfigStore::unsavedEditsChanged);
    // A folder that cannot be made leaves the store working in memory; each
    // write then fails and is logged.
    QDir().mkpath(m_folder);
    m_filePath = QDir(m_folder).filePath(QStringLiteral("config.json"));

    const LoadResult loaded = load(m_filePath);
    // Remembered so that the first save moves the file aside instead of writing over it.
    m_unreadableFileOnDisk = loaded.status == LoadStatus::unreadable;
    m_configuration = loaded.configuration.value_or(AppConfiguration::fresh());

    // Must come after loading, because it looks for secrets in m_configuration, and before
    // migrate(), so that the removals queued there run behind the reads and writes queued here.
    const bool foundPlaintextSecret = m_secrets->start();

    bool wroteFile = false;
    if (loaded.configuration) {
        // Taken before migrate() raises the version. Only versions up to 3 are saved by migrate()
        // itself; a version 4 file is upgraded in memory and reaches the disk with the next save.
        const qint64 versionBefore = m_configuration.version;
        migrate();
        wroteFile = versionBefore <= 3;
    }
    // A secret must not stay in clear text on disk until some later change:
    // the file is rewritten without it right away.
    if (foundPlaintextSecret && !wroteFile)
        save();

    if (m_applyAppearance)
        m_applyAppearance(m_configuration.appearance);

    // Quitting writes a save that is still delayed, which the destructor alone would drop.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ConfigStore::flushPendingSave);
}

ConfigStore::~ConfigStore()
{
    // A pending delayed save is dropped, not written; what was already handed
    // to the writer is finished before the store goes.
    m_saveTimer->stop();
    m_writer->flush();
}

// The store keeps ownership; the pointer must not be used after the store is gone.
FileHistoryAccess *ConfigStore::fileHistoryAccess()
{
    return m_historyAccess.get();
}

// --- Loading ----------------------------------------------------------------

void ConfigStore::migrate()
{
    // Edits the configuration directly rather than through change(): no signals go out, and
    // noteEdit() is not called, which is why the secrets below are reset explicitly.
    AppConfiguration &c = m_configuration;
    if (c.version > 4)
        return;
    // Version 4 keeps everything except its export folder names, and nothing is saved here.
    if (c.version == 4) {
        c.version = AppConfiguration::currentVersion;
        c.exportSpecFolderNames.clear();
        qCInfo(AppLog::config).noquote() << QStringLiteral("配置结构升级到 v5：新增分组与规格目录设置");
        return;
    }
    // Version 3 and older lose their shortcuts, presets, subtitle settings, API settings and
    // storage credentials. Other parts, such as the appearance, the recent files and the cloud
    // settings, are kept.
    c.version = AppConfiguration::currentVersion;
    c.shortcuts = Shortcuts();
    c.speedPresets = SpeedPreset::defaultPresets();
    c.activeSpeedPresetIndex = 0;
    c.subtitleSettings = SubtitleSettings();
    c.apiConfig = APIConfig();
    c.storage.oss.accessKeyId.clear();
    c.storage.tos.accessKeyId.clear();
    // The save below removes the credential-store items of the reset secrets.
    m_secrets->reset(c, Secret::doubaoAPIKey);
    // Take a secret that was not in the file: start() queued a read with generation 0, and reset()
    // raises the generation to 1. The sync in save() then queues a removal, and when the read ends
    // its generation 0 no longer matches, so the old value is not brought back.
    m_secrets->reset(c, Secret::ossAccessKeySecret);
    m_secrets->reset(c, Secret::tosSecretAccessKey);
    // Must follow the resets, since its sync compares the emptied values with what is stored.
    save();
    qCInfo(AppLog::config).noquote() << QStringLiteral("配置结构升级到 v5：旧 Profile 与凭证已重置");
}

// --- Reads ------------------------------------------------------------------

SpeedPreset ConfigStore::activeSpeedPreset() const
{
    const auto &presets = m_configuration.speedPresets;
    const qint64 index = m_configuration.activeSpeedPresetIndex;
    // The index is checked even though loading cleans it, so that a caller gets a usable preset
    // from any list, even an empty one.
    if (index >= 0 && index < presets.size())
        return presets.at(index);
    return SpeedPreset::defaultPresets().constFirst();
}

// A name of white space alone counts as no name and gives the localized default, as does an index
// outside the list.
QString ConfigStore::speedPresetDisplayName(int index) const
{
    const auto &presets = m_configuration.speedPresets;
    if (index >= 0 && index < presets.size()) {
        const QString name = presets.at(index).name.trimmed();
        if (!name.isEmpty())
            return name;
    }
    return LocalizedDomain::speedPresetDefaultName(index);
}

QString ConfigStore::activeSpeedPresetDisplayName() const
{
    return speedPresetDisplayName(activeSpeedPresetIndex());
}

// Can be false shortly after the start although a key is stored: the key arrives when the
// credential read ends, and apiConfigChanged then tells observers to ask again.
bool ConfigStore::isAPIConfigured() const
{
    return !trimmedOfSpacesAndTabs(m_configuration.apiConfig.apiKey).isEmpty();
}

// The letter is matched in upper case, so "a" finds group "A". A letter not in the list gives a
// default setting that is returned but not added to the configuration.
SegmentGroupSetting ConfigStore::segmentGroup(const QString &letter) const
{
    const QString upper = letter.toUpper();
    for (const auto &group : m_configuration.segmentGroups) {
        if (group.letter == upper)
            return group;
    }
    return SegmentGroupSetting(upper);
}

std::optional<QString> ConfigStore::exportSpecFolderName(const QString &key) const
{
    const auto it = m_configuration.exportSpecFolderNames.constFind(key);
    if (it == m_configuration.exportSpecFolderNames.cend())
        return std::nullopt;
    return *it;
}

// --- Changes ----------------------------------------------------------------

bool ConfigStore::change(const std::function<void(AppConfiguration &)> &edit)
{
    // The copy is what makes the comparison possible: setters need not work out whether their edit
    // changes anything. An edit that leaves the configuration equal sends no signal and returns
    // false, and callers then skip the save.
    const AppConfiguration before = m_configuration;
    edit(m_configuration);
    if (before == m_configuration)
        return false;
    // Comes before the signals because a slot may save: sync() writes a secret whose stored value
    // is not yet known only if its generation has already been raised.
    m_secrets->noteEdit(before);
    emitDifferences(before);
    return true;
}

void ConfigStore::emitDifferences(const AppConfiguration &before)
{
    // This refers to the live configuration, not a copy, so if a slot changes it during the
    // signals, the checks still to come compare with the newer values.
    const AppConfiguration &now = m_configuration;
    bool any = false;
    // Emits the given signal when its part differs and records that one went out;
    // configurationChanged then follows once, after the signals of the parts.
    auto check = [&](bool differs, void (ConfigStore::*signal)()) {
        if (differs) {
            any = true;
            Q_EMIT(this->*signal)();
        }
    };
    // A new field of AppConfiguration needs its own line here to get a signal; without one, its
    // change shows only through configurationChanged.
    check(before.appearance != now.appearance, &ConfigStore::appearanceChanged);
    check(before.hiddenExportPresets != now.hiddenExportPresets, &ConfigStore::hiddenExportPresetsChanged);
    check(before.shortcuts != now.shortcuts, &ConfigStore::shortcutsChanged);
    check(before.speedPresets != now.speedPresets, &ConfigStore::speedPresetsChanged);
    check(before.activeSpeedPresetIndex != now.activeSpeedPresetIndex, &ConfigStore::activeSpeedPresetIndexChanged);
    check(before.subtitleSettings != now.subtitleSettings, &ConfigStore::subtitleSettingsChanged);
    check(before.apiConfig != now.apiConfig, &ConfigStore::apiConfigChanged);
    check(before.storage != now.storage, &ConfigStore::storageChanged);
    check(before.recognition != now.recognition, &ConfigStore::recognitionChanged);
    check(before.cloud != now.cloud, &ConfigStore::cloudChanged);
    check(before.fileHistory != now.fileHistory, &ConfigStore::fileHistoryChanged);
    check(before.segmentGroups != now.segmentGroups, &ConfigStore::segmentGroupsChanged);
    check(before.exportSpecFolderNames != now.exportSpecFolderNames, &ConfigStore::exportSpecFolderNamesChanged);
    check(before.landscapeSwapsSubtitleAndSegments != now.landscapeSwapsSubtitleAndSegments,
          &ConfigStore::landscapeSwapsSubtitleAndSegmentsChanged);
    // version and exportPresets have no readers of their own.
    if (any || before != now)
        Q_EMIT configurationChanged();
}

void ConfigStore::setActiveSpeedPresetIndex(int index)
{
    // Out-of-range values are pulled to the nearest preset: with five presets, 7 becomes 4 and -1
    // becomes 0. switchSpeedPreset() ignores such an index instead. The log counts from 1, so
    // index 4 appears as 5.
    const int clamped = std::clamp(index, 0, speedPresetCount - 1);
    if (clamped == m_configuration.activeSpeedPresetIndex)
        return;
    change([&](AppConfiguration &c) { c.activeSpeedPresetIndex = clamped; });
    save();
    qCInfo(AppLog::config).noquote()
        << QStringLiteral("切换到步进档位 %1：%2").arg(clamped + 1).arg(activeSpeedPresetDisplayName());
}

void ConfigStore::switchSpeedPreset(int index)
{
    if (index < 0 || index >= m_configuration.speedPresets.size())
        return;
    setActiveSpeedPresetIndex(index);
}

void ConfigStore::updateSpeedPreset(int index, const SpeedPreset &preset)
{
    if (index < 0 || index >= m_configuration.speedPresets.size())
        return;
    if (change([&](AppConfiguration &c) { c.speedPresets[index] = preset; }))
        save();
}

// The active index is left as it is and then points at the default preset in that position.
void ConfigStore::resetSpeedPresets()
{
    if (change([](AppConfiguration &c) { c.speedPresets = SpeedPreset::defaultPresets(); }))
        save();
}

void ConfigStore::updateShortcuts(const Shortcuts &shortcuts)
{
    if (change([&](AppConfiguration &c) { c.shortcuts = shortcuts; }))
        save();
}

void ConfigStore::updateSubtitleSettings(const SubtitleSettings &settings)
{
    if (change([&](AppConfiguration &c) { c.subtitleSettings = settings; }))
        save();
}

void ConfigStore::setAPIConfig(const APIConfig &config)
{
    // If the key differs, change() also marks it as the user's, so it wins over a credential read
    // still running. It goes to the credential store when the delayed save syncs.
    if (change([&](AppConfiguration &c) { c.apiConfig = config; }))
        scheduleSave();
}

void ConfigStore::setStorage(const StorageSettings &storage)
{
    // A secret emptied here has its item removed from the credential store at the next sync.
    if (change([&](AppConfiguration &c) { c.storage = storage; }))
        scheduleSave();
}

void ConfigStore::setCloud(const CloudConfig &cloud)
{
    if (change([&](AppConfiguration &c) { c.cloud = cloud; }))
        scheduleSave();
}

// Returns false only when the attached lock refuses. Settings equal to the current ones still
// return true, without a write.
bool ConfigStore::setRecognition(const RecognitionSettings &settings)
{
    if (m_recognitionLock && m_recognitionLock()) {
        qCInfo(AppLog::config).noquote() << QStringLiteral("识别进行中，拒绝写入识别方式设置");
        return false;
    }
    if (change([&](AppConfiguration &c) { c.recognition = settings; }))
        save();
    return true;
}

void ConfigStore::updateRecognitionAudioQuality(RecognitionBackend backend, RecognitionAudioQuality quality)
{
    // A backend other than these two leaves the configuration equal, so change() returns false and
    // nothing is saved.
    const bool changed = change([&](AppConfiguration &c) {
        if (backend == RecognitionBackend::cloud)
            c.recognition.cloudAudioQuality = quality;
        else if (backend == RecognitionBackend::doubao)
            c.recognition.doubaoAudioQuality = quality;
    });
    if (changed)
        save();
}

void ConfigStore::updateManualAudioQuality(ManualRecognitionAudioQuality quality)
{
    if (change([&](AppConfiguration &c) { c.recognition.manualAudioQuality = quality; }))
        save();
}

void ConfigStore::setAppearance(AppearanceMode mode)
{
    // Returning early also spares a repeated call of the appearance hook, which otherwise runs
    // last, after the signals and the save.
    if (mode == m_configuration.appearance)
        return;
    change([&](AppConfiguration &c) { c.appearance = mode; });
    save();
    if (m_applyAppearance)
        m_applyAppearance(mode);
}

void ConfigStore::setExportPreset(const QString &presetId, bool hidden)
{
    QSet<QString> ids = m_configuration.hiddenExportPresets;
    if (hidden)
        ids.insert(presetId);
    else
        ids.remove(presetId);
    setExportPresetsHidden(ids);
}

void ConfigStore::setExportPresetsHidden(const QSet<QString> &presetIds)
{
    // Filtered before the comparison, so hiding an id the catalogue does not know changes nothing
    // and causes no write.
    const QSet<QString> kept = ConfigFile::builtInOnly(presetIds);
    if (kept == m_configuration.hiddenExportPresets)
        return;
    change([&](AppConfiguration &c) { c.hiddenExportPresets = kept; });
    save();
}

void ConfigStore::setLandscapeSwapsSubtitleAndSegments(bool swaps)
{
    if (swaps == m_configuration.landscapeSwapsSubtitleAndSegments)
        return;
    change([&](AppConfiguration &c) { c.landscapeSwapsSubtitleAndSegments = swaps; });
    save();
    qCInfo(AppLog::config).noquote() << QStringLiteral("横屏列表布局：%1")
                                            .arg(swaps ? QStringLiteral("字幕在视频下方")
                                                       : QStringLiteral("片段在视频下方"));
}

void ConfigStore::changeGroup(const QString &letter, const std::function<void(SegmentGroupSetting &)> &edit)
{
    if (!SegmentGroupSetting::isValidLetter(letter))
        return;
    // The edit, the adding of a missing group and the normalising all happen inside one change(),
    // so the comparison sees the final list and a result equal to the old one is not saved.
    const QString upper = letter.toUpper();
    const bool changed = change([&](AppConfiguration &c) {
        auto &groups = c.segmentGroups;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const SegmentGroupSetting &g) { return g.letter == upper; });
        // A letter missing from the list (a list not yet normalised) is added
        // rather than the edit being dropped; the list is put back in order.
        if (it == groups.end()) {
            groups.append(SegmentGroupSetting(upper));
            // Appending may move the list's storage, so the iterator is taken anew.
            it = groups.end() - 1;
        }
        // Must run before the list is replaced on the next line, which ends the iterator's
        // validity.
        edit(*it);
        groups = SegmentGroupSetting::normalized(groups);
    });
    if (changed)
        scheduleSave();
}

void ConfigStore::setSegmentGroupColor(const QString &letter, const std::optional<QString> &hex)
{
    // The colour is cleared when no hex is given, and also when normalizedHex() returns none for
    // it.
    changeGroup(letter, [&](SegmentGroupSetting &group) {
        group.colorHex = hex ? SegmentGroupSetting::normalizedHex(*hex) : std::nullopt;
    });
}

void ConfigStore::setSegmentGroupFolderName(const QString &letter, const std::optional<QString> &name)
{
    changeGroup(letter, [&](SegmentGroupSetting &group) {
        group.folderName = name ? ExportDirectoryNameValidator::normalizedInput(*name) : std::nullopt;
    });
}

void ConfigStore::resetSegmentGroup(const QString &letter)
{
    changeGroup(letter, [](SegmentGroupSetting &group) {
        group.colorHex.reset();
        group.folderName.reset();
    });
}

void ConfigStore::setExportSpecFolderName(const std::optional<QString> &name, const QString &key)
{
    // No name, or one that normalizedInput() turns into none, removes the entry, so
    // exportSpecFolderName() answers with none for that key again.
    const auto trimmed = name ? ExportDirectoryNameValidator::normalizedInput(*name) : std::nullopt;
    const bool changed = change([&](AppConfiguration &c) {
        if (trimmed)
            c.exportSpecFolderNames.insert(key, *trimmed);
        else
            c.exportSpecFolderNames.remove(key);
    });
    if (changed)
        scheduleSave();
}

void ConfigStore::addFileHistory(const QString &filePath, const QString &fileName)
{
    const QDateTime now = m_now();
    const bool changed = change([&](AppConfiguration &c) {
        // Removing first makes a reopened file move to the front with a new time instead of
        // appearing twice. With 20 entries, a known path goes from 19 back to 20, while a new one
        // makes 21 and the oldest position is cut off.
        c.fileHistory.removeIf([&](const FileHistoryItem &item) { return item.filePath == filePath; });
        c.fileHistory.prepend({filePath, fileName, now});
        if (c.fileHistory.size() > maxFileHistory)
            c.fileHistory.resize(maxFileHistory);
    });
    if (changed)
        save();
}

void ConfigStore::removeFromHistory(int index)
{
    if (index < 0 || index >= m_configuration.fileHistory.size())
        return;
    if (change([&](AppConfiguration &c) { c.fileHistory.removeAt(index); }))
        save();
}

void ConfigStore::clearFileHistory()
{
    if (change([](AppConfiguration &c) { c.fileHistory.clear(); }))
        save();
}

// Replaces the lock attached before; an empty function means setRecognition() is never refused.
// The lock is asked at each call, so it must stay callable as long as it is attached.
void ConfigStore::attachRecognitionLock(std::function<bool()> lock)
{
    m_recognitionLock = std::move(lock);
}

// --- Saving -----------------------------------------------------------------

void ConfigStore::scheduleSave()
{
    // The callback uses this store, which is why the destructor stops the timer.
    m_saveTimer->start(m_saveDelay, [this] { save(); });
}

void ConfigStore::save()
{
    // This write carries the delayed edits too, so the delayed save is no longer needed.
    m_saveTimer->stop();
    writeToDisk();
}

void ConfigStore::flushPendingSave()
{
    // A save still delayed must reach the writer before the flush, or the flush would not wait for
    // it.
    if (m_saveTimer->isActive())
        save();
    m_writer->flush();
}

bool ConfigStore::hasPendingSave() const
{
    // Covers the delay only: a write already handed to the writer does not count.
    return m_saveTimer->isActive();
}

bool ConfigStore::prepareFirstWrite()
{
    if (!m_unreadableFileOnDisk)
        return true;
    // A rename, done here so it is certainly done before the first write.
    if (QFileInfo::exists(m_filePath)) {
        const auto kept = UnreadableFileKeeper::setAside(m_filePath, QDateTime::currentDateTimeUtc());
        if (!kept) {
            // Never written over: the next save tries again.
            qCWarning(AppLog::config).noquote()
                << QStringLiteral("保存配置失败: %1: the unreadable file could not be kept aside").arg(m_filePath);
            return false;
        }
        qCWarning(AppLog::config).noquote() << QStringLiteral("无法读取的配置文件已保留为 %1").arg(*kept);
    }
    // Reached once the file has been moved aside or no longer exists. A failed move leaves the
    // flag set and so keeps blocking writes.
    m_unreadableFileOnDisk = false;
    return true;
}

void ConfigStore::writeToDisk()
{
    // Comes before the check of the old file, so changed secrets reach the credential store even
    // when "config.json" cannot be written yet.
    m_secrets->sync();
    if (!prepareFirstWrite())
        return;
    JsonFileWriter::Options options;
    // Only the owner may read or write the file.
    options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    options.ownFolder = true;
    // The configuration is copied (cheaply: its lists share their data) and
    // encoded on the writer's thread.
    const AppConfiguration snapshot = m_configuration;
    const QString path = m_filePath;
    // The number ties the outcome, which arrives later, to this write, so that an older result
    // does not replace that of a newer write.
    const quint64 sequence = m_pending.begin(m_filePath);
    m_writer->write(
        m_filePath, [snapshot] { return encode(snapshot); }, options, this,
        [this, path, sequence](const std::optional<QString> &error) {
            if (error)
                qCWarning(AppLog::config).noquote() << QStringLiteral("保存配置失败: %1").arg(*error);
            else
                qCInfo(AppLog::config).noquote() << QStringLiteral("配置已保存到 %1").arg(path);
            finishWrite(sequence, error);
        });
}

void ConfigStore::finishWrite(quint64 sequence, const std::optional<QString> &error)
{
    // A newer write is on its way (or done): its outcome counts.
    m_pending.finish(m_filePath, sequence, error);
}

QList<UnsavedEdits::Item> ConfigStore::unsavedEdits() const
{
    // A save that is delayed or still running is not listed; an item appears only once a failure
    // is recorded.
    const std::optional<QString> reason = m_pending.failure(m_filePath);
    if (!reason)
        return {};
    return {Item{Kind::settings, m_filePath, *reason}};
}

// Saves on the calling thread and returns whether the configuration is on disk. With nothing
// delayed and nothing pending it returns true without writing.
bool ConfigStore::saveAllNow()
{
    // Read before the timer is stopped, because afterwards nothing would show that edits were
    // still waiting.
    const bool delayed = m_saveTimer->isActive();
    m_saveTimer->stop();
    // What is queued ends first; its outcome reaches this store later, so the
    // configuration is written once more here, where the outcome is known.
    m_writer->flush();
    if (!delayed && m_pending.isEmpty())
        return true;
    m_secrets->sync();
    // This sequence is newer than that of any write flushed above, so their outcomes, arriving
    // later, do not override the one recorded here.
    const quint64 sequence = m_pending.begin(m_filePath);
    std::optional<QString> error;
    if (!prepareFirstWrite()) {
        // Treated like a failed write, so it is recorded below and unsavedEdits() lists it.
        error = QStringLiteral("%1: the unreadable file could not be kept aside").arg(m_filePath);
    } else {
        JsonFileWriter::Options options;
        options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        options.ownFolder = true;
        try {
            // The flush above has emptied the writer's queue, so an earlier snapshot cannot land
            // on top of these bytes.
            JsonFileWriter::writeBytes(m_filePath, encode(m_configuration), options);
        } catch (const JsonWriteError &failure) {
            error = failure.message();
        }
    }
    finishWrite(sequence, error);
    return !error;
}

QList<UnsavedEdits::Content> ConfigStore::unsavedContents() const
{
    const std::optional<QString> reason = m_pending.failure(m_filePath);
    if (!reason)
        return {};
    // Encodes the configuration as it is now, including edits made after the failed write; the
    // secrets are left empty as in the file.
    return {Content{Item{Kind::settings, m_filePath, *reason}, encode(m_configuration)}};
}

// Does nothing unless a write has failed. The values stay in memory, so a later save still writes
// them; what is given up is the delayed save and the recorded failure.
void ConfigStore::discardUnsaved()
{
    if (!m_pending.hasFailed())
        return;
    qCWarning(AppLog::config).noquote() << "unsaved settings given up";
    m_saveTimer->stop();
    m_pending.discardFailed();
}

QMetaObject::Connection ConfigStore::observeUnsaved(QObject *context, std::function<void()> onChange)
{
    return m_pending.observe(context, std::move(onChange));
}
