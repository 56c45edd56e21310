#pragma once

#include "Models/Export/ExportPreflightRequest.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/Export/SegmentExportMenuPopover.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class AppButton;
class ConfigStore;
class CutPointStore;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class UserPresetStore;
class CutPointPlayback;

// The stores and workflow calls of the preflight sheet, none owned; all are required.
struct ExportPreflightEnvironment {
    CutPointStore *cutPointStore = nullptr;
    const CutPointPlayback *video = nullptr; // the open video's information
    UserPresetStore *presetStore = nullptr;
    ConfigStore *configStore = nullptr;
    // Cancel: drops the pending preflight only.
    std::function<void()> cancelPreflight;
    // Continue: checks the adjusted request again and runs it when nothing blocks.
    std::function<void()> confirmPreflight;
    // A segment's settings were fixed from this sheet.
    std::function<void(qint64 segmentId)> notePreflightSettingsChanged;
};

// The findings of the check before an export, one row each with its badge,
// message and fix, and for a finding of a segment that segment's export menu
// (and from it the parameter sheet) to repair it in place. A fixed segment's
// blocking findings turn to "Adjusted"; Continue checks again. Cancel (also
// Escape) abandons the preflight. A window-modal dialog 640 points wide that
// its owner closes when the workflow drops the preflight.
class ExportPreflightSheet : public QDialog
{
    Q_OBJECT

public:
    ExportPreflightSheet(const ExportPreflightRequest &preflight, ExportPreflightEnvironment environment,
                         QWidget *parent = nullptr);
    ~ExportPreflightSheet() override;

    // The workflow's pending preflight (none once it dropped it: the sheet
    // keeps showing what it was opened with) and whether Continue's check runs.
    void setState(const std::optional<ExportPreflightRequest> &pending, bool isRechecking);

    const ExportPreflightRequest &current() const;
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *adjustedLabel() const { return m_adjusted; }
    QLabel *footerStatusLabel() const { return m_status; }
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *continueButton() const { return m_continue; }
    // One row per issue, in order; each holds its badge text and, for a segment, its fix button.
    const QList<QWidget *> &issueRows() const { return m_rows; }
    static QString badgeText(const QWidget *row);
    static AppButton *fixButton(const QWidget *row);
    // The open export menu, or null.
    SegmentExportMenuPopover *openMenu() const { return m_menu; }
    std::optional<qint64> menuSegmentId() const { return m_menuSegmentId; }
    ExportParamsSheet *paramsSheet() const { return m_paramsSheet; }

    // Shows the export menu of a segment (closing another one).
    void openMenuFor(qint64 segmentId, QWidget *anchor);
    // Opens the parameter sheet of a segment over this sheet.
    void openParamsSheetFor(qint64 segmentId);

    void reject() override;
    void continueNow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void rebuildRows();
    void noteFixed(qint64 segmentId);

    ExportPreflightEnvironment m_env;
    ExportPreflightRequest m_opened;
    std::optional<ExportPreflightRequest> m_pending;
    bool m_isRechecking = false;
    std::optional<qint64> m_menuSegmentId;
    QPointer<SegmentExportMenuPopover> m_menu;
    QPointer<ExportParamsSheet> m_paramsSheet;

    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_dot = nullptr;
    QLabel *m_adjusted = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_rows;
    QLabel *m_status = nullptr;
    AppButton *m_cancel = nullptr;
    AppButton *m_continue = nullptr;
};
