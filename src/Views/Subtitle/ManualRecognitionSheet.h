#pragma once

#include "DesignSystem/Components/AppButton.h"
#include "Services/Subtitle/ManualRecognitionWorkflow.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/ToastStore.h"
#include "Views/Export/ExportSegmented.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QList>
#include <QPointer>

#include <functional>

class QAbstractButton;
class FileDialogService;
class QVBoxLayout;

// What the manual recognition sheet reads and calls. The file dialogs may be
// null (no panel opens); `reveal` shows a file in the file browser.
struct ManualRecognitionEnvironment {
    QPointer<SubtitleStore> subtitleStore;
    QPointer<ManualRecognitionWorkflow> workflow;
    QPointer<ConfigStore> configStore;
    QPointer<ToastStore> toastStore;
    FileDialogService *fileDialogs = nullptr;
    // The open video's path ("" without one) and duration in seconds.
    std::function<QString()> videoPath;
    std::function<double()> videoDuration;
    std::function<void(const QString &path)> reveal;
};

// Leads the user through recognising a video's speech with any outside tool:
// export the audio (with a template beside it), fill the result, import it.
// The flow's state lives in the workflow, which outlives the sheet, so the
// sheet reopens where it was left for the same video; closing it never stops
// work. An import that would drop points of interest asks first. A save that
// ends after another video was opened is stored for its own video and never
// adopted by the new one. Window-modal, 640 × 560.
class ManualRecognitionSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 560;

    explicit ManualRecognitionSheet(ManualRecognitionEnvironment environment, QWidget *parent = nullptr);

    // The step may be entered: the first always, the second with audio, the third with a template.
    static bool canNavigate(const ManualRecognitionWorkflow &workflow, ManualRecognitionWorkflow::Step step);
    // The capability texts of a document joined into one line.
    static QString capabilitySummary(const SubtitleCapabilities &capabilities);
    // "<video name without its last extension>-audio.<extension>".
    static QString defaultAudioName(const QString &videoPath, const QString &extension);

    QList<QAbstractButton *> stepButtons() const { return m_stepButtons; }
    AppButton *closeButton() const { return m_close; }
    AppButton *cancelButton() const { return m_cancel; }
    // Null where the current step does not show them.
    AppButton *previousButton() const { return m_previous; }
    AppButton *primaryButton() const { return m_primary; }
    AppButton *exportButton() const { return m_export; }
    AppButton *chooseResultButton() const { return m_chooseResult; }
    AppButton *regenerateButton() const { return m_regenerate; }
    ExportSegmented *qualityControl() const { return m_quality; }
    // The file paths shown in the file rows, top to bottom.
    QStringList fileRowPaths() const;
    QString summaryText() const;
    // The issue texts shown (the valid line when there is none).
    QStringList issueTexts() const;
    QMessageBox *replaceConfirmation() const { return m_confirm; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void configureWorkflow();
    void sync();
    void rebuildContent();
    void rebuildFooter();
    QWidget *exportStep();
    QWidget *fillStep();
    QWidget *importStep();
    void addFileRow(QVBoxLayout *column, const QString &label, const QString &path);
    void addErrorLine(QVBoxLayout *column);
    void chooseAudioSaveURL();
    void chooseResultFile();
    void previousStep();
    void performImport();
    void commitImport();

    ManualRecognitionEnvironment m_env;
    QList<QAbstractButton *> m_stepButtons;
    AppButton *m_close = nullptr;
    AppButton *m_cancel = nullptr;
    QPointer<AppButton> m_previous;
    QPointer<AppButton> m_primary;
    QPointer<AppButton> m_export;
    QPointer<AppButton> m_chooseResult;
    QPointer<AppButton> m_regenerate;
    QPointer<ExportSegmented> m_quality;
    QPointer<QLabel> m_error;
    QPointer<QLabel> m_summary;
    QPointer<QLabel> m_capabilities;
    QList<QPointer<QLabel>> m_fileRows;
    QList<QPointer<QLabel>> m_issues;
    QWidget *m_contentHost = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
    QWidget *m_footerHost = nullptr;
    QPointer<QMessageBox> m_confirm;
};
