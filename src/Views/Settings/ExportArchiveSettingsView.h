#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class ConfigStore;
class FolderNameEditor;
class QAbstractButton;
class QLabel;
class QVBoxLayout;
class UserPresetStore;

// The export archive page: the colour and folder name of each segment group
// "A" to "Z", then the folder name of each export spec (master, audio, each
// built-in preset, each user preset). Valid names are stored as they are
// typed; refused ones show why under their row. The group chips open the one
// shared colour window.
class ExportArchiveSettingsView : public QWidget
{
    Q_OBJECT

public:
    ExportArchiveSettingsView(ConfigStore *configStore, UserPresetStore *presetStore, QWidget *parent = nullptr);
    ~ExportArchiveSettingsView() override;

    FolderNameEditor *groupEditor(const QString &letter) const;
    QAbstractButton *groupChip(const QString &letter) const;
    // Rows of the spec section, by key: "master", "audio", built-in preset
    // ids, user preset ids; `specKeys` in the order shown.
    FolderNameEditor *specEditor(const QString &key) const;
    QStringList specKeys() const { return m_specOrder; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct SpecRow {
        FolderNameEditor *editor = nullptr;
        QLabel *title = nullptr;
    };

    void refreshTexts();
    void groupsChanged();
    void specNamesChanged();
    void presetsChanged();
    SpecRow makeSpecRow(const QString &key, bool isPreset);

    QPointer<ConfigStore> m_config;
    QPointer<UserPresetStore> m_presets;
    QLabel *m_groupsTitle = nullptr;
    QLabel *m_groupsFooter = nullptr;
    QLabel *m_specsTitle = nullptr;
    QLabel *m_specsFooter = nullptr;
    QHash<QString, FolderNameEditor *> m_groups;
    QHash<QString, QAbstractButton *> m_chips;
    QVBoxLayout *m_specList = nullptr;
    QHash<QString, SpecRow> m_specs;
    QStringList m_specOrder;
    // Master, audio and the built-in presets, first in the list.
    QStringList m_fixedKeys;
    // The keys of the rows that stand for user presets.
    QStringList m_presetKeys;
};
