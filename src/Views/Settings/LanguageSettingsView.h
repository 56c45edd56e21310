#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Views/Shared/SettingsEnvironment.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class AppButton;
class QComboBox;
class QLabel;

class QVBoxLayout;
class SettingsFormSection;

// The language page: the choice of interface language (the system's, or one
// pack), every loaded pack with its kind, identity, version, author and how
// complete it is, import of a pack file, deletion of an imported pack after a
// confirmation, the folder of imported packs, and the files of that folder
// that failed to load. The packs and the choice belong to the localization
// store; the page shows them and reports the store's errors in an alert.
class LanguageSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit LanguageSettingsView(const SettingsEnvironment &environment, QWidget *parent = nullptr);

    // Asks for a pack file and imports it; an error opens the alert.
    void importPack();
    // Asks to confirm the deletion of the imported pack with this id.
    void requestDeletion(const QString &packId);

    QComboBox *picker() const { return m_picker; }
    AppButton *importButton() const { return m_import; }
    // The rows of the packs section, in order, by pack id.
    QStringList shownPackIds() const;
    // The completeness line of a pack's row; empty when it shows none.
    QString completenessLine(const QString &packId) const;
    AppButton *deleteButton(const QString &packId) const;
    bool showsIssues() const;
    QMessageBox *errorAlert() const { return m_alert; }
    QMessageBox *deletionConfirmation() const { return m_confirmation; }

private:
    void refresh();
    void rebuildPacks();
    void rebuildIssues();
    void present(const std::exception &error, const L10nKey &titleKey);
    LocalizationStore &store() const { return m_environment.localizationStore(); }

    SettingsEnvironment m_environment;
    SettingsFormSection *m_languageSection = nullptr;
    QLabel *m_pickerLabel = nullptr;
    QComboBox *m_picker = nullptr;
    QLabel *m_systemDetail = nullptr;
    QLabel *m_activeDetail = nullptr;
    SettingsFormSection *m_packsSection = nullptr;
    QWidget *m_packRows = nullptr;
    AppButton *m_import = nullptr;
    AppButton *m_reveal = nullptr;
    SettingsFormSection *m_issuesSection = nullptr;
    QWidget *m_issueRows = nullptr;
    QPointer<QMessageBox> m_alert;
    QPointer<QMessageBox> m_confirmation;
};
