#pragma once

#include "Models/Config/UserExportPreset.h"
#include "Stores/Config/UserPresetStore.h"
#include "Views/Export/ExportParamsSheet.h"

#include <QInputDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class AppButton;
class FileDialogService;
class QLabel;
class QToolButton;
class QVBoxLayout;
class VideoStore;

// The page of the user's own export presets: the default export type at the
// top, the list of presets with their summaries, and import, export and add
// below. Presets are created, edited and copied through the export parameter
// sheet; renaming, deleting, import results and clashes go through small
// dialogs. The page holds no presets: every change goes to the preset store,
// and a change the store could not write is shown under the default row until
// a later write succeeds (the list has then gone back to what is on disk).
class MyPresetsSettingsView : public QWidget
{
    Q_OBJECT

public:
    // Import and export are offered only with `fileDialogs`.
    MyPresetsSettingsView(UserPresetStore *presetStore, VideoStore *videoStore, FileDialogService *fileDialogs,
                          QWidget *parent = nullptr);
    ~MyPresetsSettingsView() override;

    // Actions of the list, the footer and the rows.
    void createNew();
    void editParams(const UserExportPreset &preset);
    void saveAs(const UserExportPreset &preset);
    void rename(const UserExportPreset &preset);
    void remove(const UserExportPreset &preset);
    void importPresets();
    void exportAll();
    void exportPresets(const QList<UserExportPreset> &presets, const QString &defaultName);

    // What is shown, for tests.
    int rowCount() const;
    QString rowName(int index) const;
    QString rowSummary(int index) const;
    bool showsEmptyState() const;
    QToolButton *defaultTypeButton() const { return m_defaultType; }
    AppButton *importButton() const { return m_import; }
    AppButton *exportAllButton() const { return m_exportAll; }
    AppButton *addButton() const { return m_add; }
    QLabel *saveErrorLabel() const { return m_saveError; }
    ExportParamsSheet *sheet() const { return m_sheet; }
    QInputDialog *renameDialog() const { return m_renameDialog; }
    QMessageBox *deleteDialog() const { return m_deleteDialog; }
    QMessageBox *conflictDialog() const { return m_conflictDialog; }
    QMessageBox *transferAlert() const { return m_transferAlert; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void rebuildList();
    void rebuildDefaultMenu();
    void refreshSaveError();
    QWidget *makeRow(const UserExportPreset &preset);
    QWidget *makeEmptyState();
    void openSheet(ExportParamsSheet *sheet);
    void applyImport(const QList<UserExportPreset> &presets, UserPresetStore::ImportMode mode);
    void showTransferAlert(const QString &title, const QString &message);

    QPointer<UserPresetStore> m_store;
    QPointer<VideoStore> m_videoStore;
    FileDialogService *m_fileDialogs = nullptr;

    QLabel *m_defaultTitle = nullptr;
    QLabel *m_defaultHelp = nullptr;
    QToolButton *m_defaultType = nullptr;
    QLabel *m_saveError = nullptr;
    QWidget *m_listContent = nullptr;
    QVBoxLayout *m_list = nullptr;
    AppButton *m_import = nullptr;
    AppButton *m_exportAll = nullptr;
    AppButton *m_add = nullptr;

    QPointer<ExportParamsSheet> m_sheet;
    QPointer<QInputDialog> m_renameDialog;
    QPointer<QMessageBox> m_deleteDialog;
    QPointer<QMessageBox> m_conflictDialog;
    QPointer<QMessageBox> m_transferAlert;
};
