#pragma once

#include "Models/ExportPresetSpecRecord.h"
#include "Models/ExportType.h"
#include "Models/SegmentExportSettings.h"
#include "Models/UserExportPreset.h"

#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The root object of "presets.json".
struct UserPresetStoreFile {
    ExportType defaultExportType = ExportType::master;
    std::optional<QString> defaultPresetId;
    QList<UserExportPreset> presets;
};

// "defaultPresetId" left out when none; "defaultExportType" and "presets" required.
void to_json(nlohmann::json &j, const UserPresetStoreFile &file);
void from_json(const nlohmann::json &j, UserPresetStoreFile &file);

// The one owner of the user's export presets and of the default export choice
// (master, one user preset or one built-in preset), kept in "presets.json".
// Every change writes the file at once. Interface thread only; the signals
// fire only on a real change.
//
// After construction and after every operation the default is one of
// (master, none), (userPreset, a stored preset's id), (builtinPreset, an id
// the built-in catalogue knows).
class UserPresetStore : public QObject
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
    // folder when empty) before returning.
    explicit UserPresetStore(const QString &filePath = {}, QObject *parent = nullptr);

    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    const QList<UserExportPreset> &presets() const { return m_presets; }
    ExportType defaultExportType() const { return m_defaultExportType; }
    std::optional<QString> defaultPresetId() const { return m_defaultPresetId; }

    // The first preset with exactly this id.
    std::optional<UserExportPreset> get(const QString &id) const;
    // The default when it is a user preset.
    std::optional<UserExportPreset> defaultPreset() const;
    // The default when it is a built-in preset.
    std::optional<ExportPresetSpec> defaultBuiltInPreset() const;

    // Only master is accepted (the default-export row's master choice).
    void setDefaultExportType(ExportType type);
    void setDefaultBuiltInPreset(const QString &presetId);
    void setDefaultPreset(const QString &presetId);

    // Appends a preset made from the settings under a fresh id; the name is
    // taken as given (callers pass it trimmed and non-empty).
    UserExportPreset add(const QString &name, const SegmentExportSettings &settings);
    // False for an unknown id. A blank name keeps the old one; new settings
    // keep the id, the name and the preset's folder name. Always writes.
    bool update(const QString &id, const std::optional<QString> &name,
                const std::optional<SegmentExportSettings> &settings);
    // The given presets whose non-empty id equals a stored preset's id.
    QList<UserExportPreset> conflictingPresets(const QList<UserExportPreset> &incoming) const;
    ImportSummary importPresets(const QList<UserExportPreset> &incoming, ImportMode mode);
    bool remove(const QString &id);
    // Trimmed; blank or none clears. False for an unknown id.
    bool setExportFolderName(const QString &id, const std::optional<QString> &name);

    static UserExportPreset makePreset(const QString &id, const QString &name, const SegmentExportSettings &settings);

Q_SIGNALS:
    void presetsChanged();
    void defaultExportTypeChanged();
    void defaultPresetIdChanged();

private:
    void load();
    void save();
    void setDefault(ExportType type, std::optional<QString> id);
    void setPresets(QList<UserExportPreset> presets);
    int indexOf(const QString &id) const;

    QString m_filePath;
    QList<UserExportPreset> m_presets;
    ExportType m_defaultExportType = ExportType::master;
    std::optional<QString> m_defaultPresetId;
    // The file on disk failed to read: it is set aside before the first write.
    bool m_unreadableFileOnDisk = false;
};
