#pragma once

#include "Models/Export/ExportProgressState.h"
#include "Models/Export/ExportReceipt.h"
#include "Models/Export/ProgressWindowContent.h"
#include "Views/Export/ExportOverwriteCard.h"
#include "Views/Export/ExportProgressCard.h"
#include "Views/Export/ExportResultCard.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ConfigStore;
class QVBoxLayout;

// The export workflow's fields that the progress panel shows.
struct ProgressWindowSnapshot {
    bool isExporting = false;
    bool isProgressWindowHidden = false;
    bool isGeneratingProxy = false;
    ExportProgressState progress;
    // Set while existing files wait for an answer: every file a Replace would write over.
    std::optional<QStringList> overwritePaths;
    std::optional<QString> completionMessage;
    std::optional<ExportReceipt> completionReceipt;
    std::optional<QString> errorMessage;
    // Beside the error: what a run that stopped part-way had written.
    std::optional<ExportReceipt> failureReceipt;

    ProgressWindowContent::Status status() const;
};

// What the panel's buttons do; each reaches the export workflow.
struct ProgressWindowActions {
    std::function<void()> hideProgressWindow;
    std::function<void()> cancelExport;
    std::function<void()> confirmOverwrite;
    std::function<void()> cancelOverwrite;
    std::function<void()> dismissCompletion;
    std::function<void()> dismissError;
    std::function<void(const QString &directory)> openDirectory;
};

// The column of the export progress panel, at most 560 points wide, holding
// the card the workflow's state calls for: progress, overwrite question,
// completion with its receipt, or error. It sits in one of the main window's
// dialog layers, which dims the window and takes its keys; Return acts as
// Done on the completion and error cards.
class ProgressWindow : public QWidget
{
    Q_OBJECT

public:
    // The dim of the panel's backdrop: the window beneath recedes while an export runs.
    static constexpr qreal kBackdropDim = 0.40;

    ProgressWindow(ProgressWindowActions actions, const ConfigStore *configStore = nullptr,
                   QWidget *parent = nullptr);

    void setSnapshot(const ProgressWindowSnapshot &snapshot);
    const ProgressWindowSnapshot &snapshot() const { return m_snapshot; }

    ProgressWindowContent::Card card() const { return m_card; }
    ExportProgressCard *progressCard() const { return m_progress; }
    ExportOverwriteCard *overwriteCard() const { return m_overwrite; }
    ExportResultCard *resultCard() const { return m_result; }

protected:
    // The card's shadow (see ProgressCardFrame).
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showCard(ProgressWindowContent::Card card);
    static bool sameResult(const ProgressWindowSnapshot &a, const ProgressWindowSnapshot &b);

    ProgressWindowActions m_actions;
    QPointer<const ConfigStore> m_config;
    ProgressWindowSnapshot m_snapshot;
    ProgressWindowContent::Card m_card = ProgressWindowContent::Card::none;
    QVBoxLayout *m_column = nullptr;
    QPointer<ExportProgressCard> m_progress;
    QPointer<ExportOverwriteCard> m_overwrite;
    QPointer<ExportResultCard> m_result;
};
