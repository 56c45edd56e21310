#pragma once

#include "Models/Config/UserExportPreset.h"
#include "Models/Export/ExportPresetSpecRecord.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/ExportType.h"
#include "Stores/PendingEdits.h"
#include "Stores/UnsavedEdits.h"

#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The root object of "presets.json".
struct UserPresetStoreFile {
    ExportType defaultExportType = ExportType::master;
    std::optional<QString> defaultPresetId;
    QList<UserExportPreset> presets;
};

// "defaultPresetId" left out when none; "defaultExportType" and "presets" required.
void to_json(nlohmann::json &j, const UserPresetStoreFile &file);
void from_json(const nlohmann::json &j, UserPresetStoreFile &file);

class SerialFileWriter;

// The one owner of the user's export presets and of the default export choice
// (master, one user preset or one built-in preset), kept in "presets.json".
// Interface thread only; the signals fire only on a real change.
//
// Every change takes effect in the store at once and is handed to a background
// writer (SerialFileWriter) in order, the latest state winning, so the
// interface thread never waits for the disk. A change whose write fails (a
// full disk, a folder gone read-only) stays in the store, pending
// (UnsavedEdits): `saveError` says why, `saveFailed` fires, the save banner
// retries it, a later change or a quit writes it, and only giving it up
// (discardUnsaved) goes back to what the file holds. Each changing
// operation's task ends once its change is on disk or its write has failed,
// and tells its caller which; callers that do not care may drop the task (the
// change and its write go on).
//
// After construction and after every operation the default is one of
// (master, none), (userPreset, a stored preset's id), (builtinPreset, an id
// the built-in catalogue knows).
class UserPresetStore : public QObject, public UnsavedEdits
{
    Q_OBJECT

public:
    enum class ImportMode { keepBoth, overwrite };
    struct ImportSummary {
        int added = 0;
        int updated = 0;
        int total() const { return added + updated; }
    };

    // Reads the file (at `filePath`, or "presets.json" in the configuration
    // folder when empty) before returning. Writes go to `writer` (shared with
    // the configuration in the application), or to one of the store's own.
    explicit UserPresetStore(const QString &filePath = {}, QObject *parent = nullptr);
    UserPresetStore(const QString &filePath, std::shared_ptr<SerialFileWriter> writer, QObject *parent = nullptr);
    // Finishes the queued writes first.
    ~UserPresetStore() override;

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    const QList<UserExportPreset> &presets() const { return m_presets; }
    ExportType defaultExportType() const { return m_defaultExportType; }
    std::optional<QString> defaultPresetId() const { return m_defaultPresetId; }
    // Why the newest state could not be written; none again once a write succeeds.
    std::optional<QString> saveError() const { return m_pending.failure(m_filePath); }

    // The first preset with exactly this id.
    std::optional<UserExportPreset> get(const QString &id) const;
    // The default when it is a user preset.
    std::optional<UserExportPreset> defaultPreset() const;
    // The default when it is a built-in preset.
    std::optional<ExportPresetSpec> defaultBuiltInPreset() const;

    // The flag operations end true once the change is on disk (or nothing had
    // to change) and false when it was refused (an unknown id or type) or could
    // not be written (then it stays pending in the store).

    // Only master is accepted (the default-export row's master choice).
    QCoro::Task<bool> setDefaultExportType(ExportType type);
    QCoro::Task<bool> setDefaultBuiltInPreset(QString presetId);
    QCoro::Task<bool> setDefaultPreset(QString presetId);

    // Appends a preset made from the settings under a fresh id; the name is
    // taken as given (callers pass it trimmed and non-empty). The stored
    // preset, or none when it could not be written (it stays, pending).
    QCoro::Task<std::optional<UserExportPreset>> add(QString name, SegmentExportSettings settings);
    // A blank name keeps the old one; new settings keep the id, the name and
    // the preset's folder name. Writes even when nothing changed.
    QCoro::Task<bool> update(QString id, std::optional<QString> name, std::optional<SegmentExportSettings> settings);
    // The given presets whose non-empty id equals a stored preset's id.
    QList<UserExportPreset> conflictingPresets(const QList<UserExportPreset> &incoming) const;
    // None when the result could not be written (the import stays, pending).
    QCoro::Task<std::optional<ImportSummary>> importPresets(QList<UserExportPreset> incoming, ImportMode mode);
    QCoro::Task<bool> remove(QString id);
    // Trimmed; blank or none clears.
    QCoro::Task<bool> setExportFolderName(QString id, std::optional<QString> name);

    // Blocks until every write asked so far has ended (the application quits).
    void flush();

    // --- A write that failed (UnsavedEdits) ------------------------------------
    // The presets' file while the newest state could not be written.
    QList<Item> unsavedEdits() const override;
    void retryUnsaved() override { save(); }
    bool saveAllNow() override;
    // Goes back to what the file holds.
    void discardUnsaved() override;
    QList<Content> unsavedContents() const override;
    QMetaObject::Connection observeUnsaved(QObject *context, std::function<void()> onChange) override;

    static UserExportPreset makePreset(const QString &id, const QString &name, const SegmentExportSettings &settings);

Q_SIGNALS:
    void presetsChanged();
    void defaultExportTypeChanged();
    void defaultPresetIdChanged();
    void saveErrorChanged();
    // The newest state could not be written and stays pending; `message`
    // says why (for an alert).
    void saveFailed(const QString &message);

private:
    // What is (or is to be) in the file.
    struct Contents {
        QList<UserExportPreset> presets;
        ExportType defaultExportType = ExportType::master;
        std::optional<QString> defaultPresetId;

        friend bool operator==(const Contents &, const Contents &) = default;
    };
    struct Wait;

    void load();
    // Queues a write of the current state; returns its number.
    quint64 save();
    // What is written for `state`; throws JsonWriteError.
    static QByteArray encoded(const Contents &state);
    // Ends true once the write numbered `generation` (or a newer one) is on
    // disk, false when it was taken back.
    QCoro::Task<bool> written(quint64 generation);
    void writeEnded(quint64 generation, const Contents &contents, const std::optional<QString> &error);
    void settleWaits(quint64 generation, bool written);
    Contents contents() const;
    void setDefault(ExportType type, std::optional<QString> id);
    void setPresets(QList<UserExportPreset> presets);
    int indexOf(const QString &id) const;

    QString m_filePath;
    std::shared_ptr<SerialFileWriter> m_writer;
    QList<UserExportPreset> m_presets;
    ExportType m_defaultExportType = ExportType::master;
    std::optional<QString> m_defaultPresetId;
    // The file on disk failed to read: it is set aside before the first write.
    bool m_unreadableFileOnDisk = false;

    // The last state known to be in the file (read at start, or written since).
    Contents m_onDisk;
    quint64 m_requestedGeneration = 0;
    // Writes up to this one are settled (saveAllNow wrote past them): their
    // late ends change nothing.
    quint64 m_settledGeneration = 0;
    std::vector<std::unique_ptr<Wait>> m_waits;
    // The file while a write of it is on its way or failed (why: saveError).
    PendingEdits<std::monostate> m_pending;
    bool m_closing = false;
};
