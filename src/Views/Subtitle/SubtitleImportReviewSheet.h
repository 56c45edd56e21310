#pragma once

#include "Services/Subtitle/SubtitleImportPreparation.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>

class AppButton;
class QLabel;
class QListView;

// Shows what an import would bring before anything is replaced: the format,
// cue count and time range, and every finding of the validation marked as an
// error or a warning (all texts plain). Import is refused while an error
// remains; when it would replace the video's subtitles (or their marks) it
// asks once more. Import
// closes the sheet first and then calls `onImport`. Window-modal, 520 × 460.
class SubtitleImportReviewSheet : public QDialog
{
    Q_OBJECT

public:
    SubtitleImportReviewSheet(SubtitleImportPreparation preparation, bool requiresReplaceConfirmation,
                              std::function<void()> onImport, QWidget *parent = nullptr);

    AppButton *importButton() const { return m_import; }
    AppButton *cancelButton() const { return m_cancel; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *fixErrorsLabel() const { return m_fixErrors; }
    // The shown findings' texts, in report order (the valid line when none).
    QStringList findingTexts() const;
    // The list of findings; none when there is nothing to report.
    QListView *findingsList() const { return m_findingsList; }
    QMessageBox *replaceConfirmation() const { return m_confirm; }

    static QString summaryText(const SubtitleImportReport &report);

private:
    void importClicked();
    void finish();

    SubtitleImportPreparation m_preparation;
    bool m_requiresConfirmation = false;
    std::function<void()> m_onImport;
    AppButton *m_import = nullptr;
    AppButton *m_cancel = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_fixErrors = nullptr;
    // The valid line when there is nothing to report, else the list of findings.
    QLabel *m_valid = nullptr;
    QListView *m_findingsList = nullptr;
    QPointer<QMessageBox> m_confirm;
};
