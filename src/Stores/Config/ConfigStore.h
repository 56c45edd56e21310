#pragma once

#include "Models/Config/AppConfiguration.h"
#include "Platform/CredentialStore.h"
#include "Stores/Config/ConfigFile.h"
#include "Stores/Config/ConfigSecrets.h"
#include "Stores/Config/FileHistoryAccess.h"
#include "Stores/PendingEdits.h"
#include "Stores/SaveDelayTimer.h"
#include "Stores/UnsavedEdits.h"

#include <QDateTime>
#include <QObject>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The one owner of the user's configuration while the application runs. It
// loads "config.json" once, migrates older schema versions to 5, cleans what it
// read, and writes the file again after changes: most at once, the credential,
// storage, cloud, group and spec-folder changes 0.5 s after the last of a burst.
// "At once" means handed to a background writer (SerialFileWriter) in order,
// the latest state winning; the file is replaced atomically there, and what is
// queued is on disk when the application quits or the store goes away.
// The four secrets live in the platform's credential store; the file holds ""
// in their place and is readable by its owner only.
//
// Interface thread only. Every change signal fires only on a real change;
// `configurationChanged` follows any of them.
class SerialFileWriter;

class ConfigStore : public QObject, public UnsavedEdits
{
    Q_OBJECT

public:
    struct Options {
        // The folder of "config.json"; empty: defaultFolder().
        QString folder;
        // Where the secrets are kept; null: the desktop session's Secret Service.
        std::shared_ptr<CredentialStore> credentials;
        // The restartable delay of the delayed save; null: a real timer.
        std::unique_ptr<SaveDelayTimer> saveTimer;
        std::chrono::milliseconds saveDelay{500};
        // Applies the appearance to the whole application (at start and after each change).
        std::function<void(AppearanceMode)> applyAppearance;
        // The time stamped on recent files; null: the system clock.
        std::function<QDateTime()> now;
        // The worker that writes the file; null: one of the store's own. The
        // application shares one between the settings and the presets.
        std::shared_ptr<SerialFileWriter> writer;
    };

    // The four secrets, one credential-store item each.
    using Secret = ConfigSecrets::Secret;
    static QString credentialItem(Secret secret) { return ConfigSecrets::credentialItem(secret); }

    // The application's store: default folder, Secret Service, real timer.
    ConfigStore();
    explicit ConfigStore(Options options, QObject *parent = nullptr);
    ~ConfigStore() override;

    // "<application data>/Kadrel" (XDG_DATA_HOME on Linux).
    static QString defaultFolder();
    // The appearance stored in `folder`'s "config.json", read without making a
    // store and without writing anything: the screens shown before the store
    // exists (the start-up check, the setup screen) are drawn in it. The
    // default appearance when the file is missing or unreadable.
    static AppearanceMode storedAppearance(const QString &folder);
    QString filePath() const { return m_filePath; }

    // --- Reads -------------------------------------------------------------
    const AppConfiguration &configuration() const { return m_configuration; }
    AppearanceMode appearance() const { return m_configuration.appearance; }
    QSet<QString> hiddenExportPresets() const { return m_configuration.hiddenExportPresets; }
    Shortcuts shortcuts() const { return m_configuration.shortcuts; }
    QList<SpeedPreset> speedPresets() const { return m_configuration.speedPresets; }
    int activeSpeedPresetIndex() const { return int(m_configuration.activeSpeedPresetIndex); }
    // The active preset, or the first default preset for an index outside the list.
    SpeedPreset activeSpeedPreset() const;
    // The preset's trimmed name, or the localised default name of the position.
    QString speedPresetDisplayName(int index) const;
    QString activeSpeedPresetDisplayName() const;
    SubtitleSettings subtitleSettings() const { return m_configuration.subtitleSettings; }
    APIConfig apiConfig() const { return m_configuration.apiConfig; }
    // The Doubao key holds more than spaces and tabs.
    bool isAPIConfigured() const;
    StorageSettings storage() const { return m_configuration.storage; }
    bool isStorageConfigured() const { return m_configuration.storage.isConfigured(); }
    RecognitionSettings recognition() const { return m_configuration.recognition; }
    CloudConfig cloud() const { return m_configuration.cloud; }
    bool isCloudConfigured() const { return m_configuration.cloud.isConfigured(); }
    QList<FileHistoryItem> fileHistory() const { return m_configuration.fileHistory; }
    QList<SegmentGroupSetting> segmentGroups() const { return m_configuration.segmentGroups; }
    // The stored setting of the letter (any case), or an empty one (not stored).
    SegmentGroupSetting segmentGroup(const QString &letter) const;
    QMap<QString, QString> exportSpecFolderNames() const { return m_configuration.exportSpecFolderNames; }
    std::optional<QString> exportSpecFolderName(const QString &key) const;
    bool landscapeSwapsSubtitleAndSegments() const { return m_configuration.landscapeSwapsSubtitleAndSegments; }

    // True once a secret could not be stored (no credential service answers,
    // or it refused): the secret is kept for this run only.
    bool isCredentialStoreUnavailable() const { return m_secrets->isUnavailable(); }

    // The recent-file history as the project store sees it (lives as long as this store).
    FileHistoryAccess *fileHistoryAccess();

    // --- Changes (saved at once unless noted; a change to the same value writes nothing) ---
    // Clamped to 0 … 4; the current index changes nothing.
    void setActiveSpeedPresetIndex(int index);
    // An index outside the list changes nothing.
    void switchSpeedPreset(int index);
    void updateSpeedPreset(int index, const SpeedPreset &preset);
    void resetSpeedPresets();
    void updateShortcuts(const Shortcuts &shortcuts);
    // At once, like the other immediate changes: a slider drag sends one update per
    // move, and the file writer keeps only the latest of the writes still waiting.
    void updateSubtitleSettings(const SubtitleSettings &settings);
    void setAPIConfig(const APIConfig &config);          // delayed
    void setStorage(const StorageSettings &storage);     // delayed
    void setCloud(const CloudConfig &cloud);             // delayed
    // Refused (false, logged) while the recognition lock holds.
    bool setRecognition(const RecognitionSettings &settings);
    // Not subject to the recognition lock; the on-device back end has no quality.
    void updateRecognitionAudioQuality(RecognitionBackend backend, RecognitionAudioQuality quality);
    void updateManualAudioQuality(ManualRecognitionAudioQuality quality);
    void setAppearance(AppearanceMode mode);
    void setExportPreset(const QString &presetId, bool hidden);
    // Only built-in preset ids are kept; an unchanged set writes nothing.
    void setExportPresetsHidden(const QSet<QString> &presetIds);
    void setLandscapeSwapsSubtitleAndSegments(bool swaps);
    // Letters in any case; an unknown letter changes nothing. Delayed.
    void setSegmentGroupColor(const QString &letter, const std::optional<QString> &hex);
    void setSegmentGroupFolderName(const QString &letter, const std::optional<QString> &name);
    void resetSegmentGroup(const QString &letter);
    // A blank or absent name removes the key's entry. Delayed.
    void setExportSpecFolderName(const std::optional<QString> &name, const QString &key);
    void addFileHistory(const QString &filePath, const QString &fileName);
    void removeFromHistory(int index);
    void clearFileHistory();

    // While it returns true, setRecognition is refused.
    void attachRecognitionLock(std::function<bool()> lock);

    // Restarts the delay of the delayed save.
    void scheduleSave();
    // Cancels a pending delayed save and queues the file's write now.
    void save();
    // Queues a pending delayed save now and waits until every queued write of
    // the file has ended (the application is about to quit).
    void flushPendingSave();
    bool hasPendingSave() const;

    // --- A write that failed (UnsavedEdits) ------------------------------------
    // The configuration a write could not put on disk stays the one in memory;
    // each later change, a retry or the quit writes it again.
    QList<Item> unsavedEdits() const override;
    void retryUnsaved() override { save(); }
    bool saveAllNow() override;
    void discardUnsaved() override;
    QList<Content> unsavedContents() const override;
    QMetaObject::Connection observeUnsaved(QObject *context, std::function<void()> onChange) override;

    // --- File format (see ConfigFile) ---------------------------------------
    using LoadStatus = ConfigFile::LoadStatus;
    using LoadResult = ConfigFile::LoadResult;
    static LoadResult load(const QString &path) { return ConfigFile::load(path); }
    static QList<SpeedPreset> normalizedPresets(const QList<SpeedPreset> &presets)
    {
        return ConfigFile::normalizedPresets(presets);
    }
    static QByteArray encode(const AppConfiguration &configuration) { return ConfigFile::encode(configuration); }

Q_SIGNALS:
    void configurationChanged();
    void appearanceChanged();
    void hiddenExportPresetsChanged();
    void shortcutsChanged();
    void speedPresetsChanged();
    void activeSpeedPresetIndexChanged();
    void subtitleSettingsChanged();
    void apiConfigChanged();
    void storageChanged();
    void recognitionChanged();
    void cloudChanged();
    void fileHistoryChanged();
    void segmentGroupsChanged();
    void exportSpecFolderNamesChanged();
    void landscapeSwapsSubtitleAndSegmentsChanged();
    // Emitted once, when a secret first could not be stored and is kept for this run only.
    void credentialStoreUnavailable();
    // The cloud key kept in the credential store has been read into the
    // configuration (after cloudChanged). That read ends after start-up has
    // wired the stores, so what needs the key at start waits for this.
    void storedCloudKeyLoaded();
    void unsavedEditsChanged();

private:
    class HistoryAccess;

    void migrate();
    // Applies the edit and signals what it changed; false when it changed nothing
    // (the caller then writes nothing either).
    bool change(const std::function<void(AppConfiguration &)> &edit);
    void emitDifferences(const AppConfiguration &before);
    void changeGroup(const QString &letter, const std::function<void(SegmentGroupSetting &)> &edit);
    void writeToDisk();
    // Sets an unreadable file on disk aside before the first write; false
    // when it could not be (nothing may be written over it then).
    bool prepareFirstWrite();
    // The outcome of write `sequence`; one older than the newest write changes nothing.
    void finishWrite(quint64 sequence, const std::optional<QString> &error);

    AppConfiguration m_configuration;
    QString m_folder;
    QString m_filePath;
    std::unique_ptr<SaveDelayTimer> m_saveTimer;
    std::chrono::milliseconds m_saveDelay;
    std::function<void(AppearanceMode)> m_applyAppearance;
    std::function<QDateTime()> m_now;
    std::function<bool()> m_recognitionLock;
    std::unique_ptr<HistoryAccess> m_historyAccess;
    std::shared_ptr<SerialFileWriter> m_writer;

    // The file on disk failed to read: it is set aside before the first write.
    bool m_unreadableFileOnDisk = false;
    // The file while a write of it is on its way or failed: the configuration
    // in memory is what it is to hold.
    PendingEdits<std::monostate> m_pending;

    std::unique_ptr<ConfigSecrets> m_secrets;
};
