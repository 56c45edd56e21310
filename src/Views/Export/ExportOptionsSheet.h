#pragma once

#include "Models/Export/ExportDestinationOptions.h"
#include "Models/Export/ExportDestinationPreview.h"
#include "Models/Export/ExportRequest.h"
#include "Planning/ExportOptionsContent.h"
#include "Views/Export/ExportOptionsEnvironment.h"

#include <QDialog>

#include <optional>

class AppButton;
class ExportDestinationPreviewView;
class ExportOptionsArchiveSection;
class ExportOptionsDirectorySection;
class QLabel;

// Where and how the outputs of an export request are filed, before anything
// is checked or written: the base folder and the folder named after the
// video, filing by group and by spec, and beside them a live tree of the
// folders that will be made. Cancel (also Escape or closing the window)
// drops the request; Export (also Return) hands the assembled options to the
// preflight. A window-modal dialog of 720 × 540 that stays up while its
// owner keeps the request pending; the owner closes it.
class ExportOptionsSheet : public QDialog
{
    Q_OBJECT

public:
    ExportOptionsSheet(const ExportRequest &request, ExportOptionsEnvironment environment, QWidget *parent = nullptr);
    ~ExportOptionsSheet() override;

    const ExportRequest &request() const { return m_request; }
    // The owner replaced its pending request: show the new one.
    void setRequest(const ExportRequest &request);

    // The workflow is analysing or planning an export already: Export waits.
    void setBusy(bool busy);

    // The options as they are now (assembled afresh).
    ExportDestinationOptions options() const;
    const std::optional<ExportDestinationPreview> &preview() const { return m_preview; }
    bool isComputingPreview() const { return m_isComputing; }
    bool organizeByGroup() const { return m_organizeByGroup; }
    bool isExportEnabled() const;

    QLabel *summaryLabel() const { return m_summary; }
    QLabel *footerLabel() const { return m_footer; }
    ExportOptionsDirectorySection *directorySection() const { return m_directory; }
    ExportOptionsArchiveSection *archiveSection() const { return m_archive; }
    ExportDestinationPreviewView *previewView() const { return m_previewView; }
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *exportButton() const { return m_export; }

    // Footer actions.
    void exportNow();
    void reject() override;

Q_SIGNALS:
    // A plan was applied to the view (a superseded one never is).
    void previewApplied();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ExportOptionsContent::Choices choices() const;
    void refresh();
    void optionsMayHaveChanged();
    void refreshPreview();
    void chooseDirectory();
    void resetToDefault();

    ExportRequest m_request;
    ExportOptionsEnvironment m_env;
    bool m_organizeByGroup = false;
    std::optional<ExportDestinationPreview> m_preview;
    bool m_isComputing = false;
    bool m_busy = false;
    quint64 m_previewGeneration = 0;
    std::optional<ExportDestinationOptions> m_lastOptions;

    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    ExportOptionsDirectorySection *m_directory = nullptr;
    ExportOptionsArchiveSection *m_archive = nullptr;
    ExportDestinationPreviewView *m_previewView = nullptr;
    QLabel *m_footer = nullptr;
    AppButton *m_cancel = nullptr;
    AppButton *m_export = nullptr;
};
