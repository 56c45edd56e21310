#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Batch/BatchCancelContext.h"
#include "Models/Batch/BatchFileItem.h"
#include "Models/Batch/BatchItemStatus.h"
#include "Models/Batch/BatchStartConfirmation.h"
#include "Models/Batch/BatchStep.h"
#include "Models/Batch/BatchTaskSummary.h"
#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/QuitGuardedWork.h"
#include "Models/SubtitleCancelBillingTier.h"
#include "Stores/Batch/BatchOperation.h"
#include "Stores/BatchActivity.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ToastStore;
class VideoStore;

// Batch processing: one operation over the selected videos of the open
// video's folder, one file at a time, from a window of three steps. The store
// holds the window (shown, step), the folder's videos and the selection, the
// chosen operation, and the run with a status per file.
//
// A run is a task on the interface thread that awaits the operation file by
// file; cancelling its token is the only way to stop it. Every write a task
// makes is tied to the run generation it started under: `reset()` (and so
// `close()`) moves the generation on, so a task that outlives it writes
// nothing into the new state. A new run does not begin while a run that was
// closed is still winding down (its operation still holds the service).
//
// Interface thread only. Lives as long as the process.
class BatchStore : public QObject, public BatchActivity, public BatchQuitGuard
{
    Q_OBJECT

public:
    explicit BatchStore(QList<std::shared_ptr<BatchOperation>> operations, QObject *parent = nullptr);
    ~BatchStore() override;

    // Non-owning links; either may be absent (then what needs it is skipped).
    void attach(VideoStore *videoStore);
    void attach(ToastStore *toastStore);
    // Brings the application to the front when a run hidden in the background ends.
    void setBringToFront(std::function<void()> bringToFront) { m_bringToFront = std::move(bringToFront); }

    // --- State -------------------------------------------------------------------
    bool isWindowPresented() const override { return m_isWindowPresented; }
    BatchStep step() const { return m_step; }
    const QList<BatchFileItem> &files() const { return m_files; }
    const QSet<QString> &selectedFilePaths() const { return m_selectedFilePaths; }
    const QString &directoryPath() const { return m_directoryPath; }
    const std::optional<QString> &selectedOperationID() const { return m_selectedOperationID; }
    const QHash<QString, BatchItemStatus> &itemStatuses() const { return m_itemStatuses; }
    bool isRunning() const override { return m_isRunning; }
    bool isFinished() const { return m_isFinished; }
    const std::optional<QDateTime> &startedAt() const { return m_startedAt; }
    const std::optional<QDateTime> &finishedAt() const { return m_finishedAt; }
    const std::optional<BatchStartConfirmation> &pendingConfirmation() const { return m_pendingConfirmation; }
    const std::optional<QString> &pendingCancelMessage() const { return m_pendingCancelMessage; }
    const std::optional<RecognitionBackend> &cancelledBackend() const { return m_cancelledBackend; }
    const std::optional<SubtitleCancelBillingTier> &cancelledTier() const { return m_cancelledTier; }
    const std::optional<qint64> &cancelledFrozenPoints() const { return m_cancelledFrozenPoints; }
    const QList<std::shared_ptr<BatchOperation>> &operations() const { return m_operations; }
    // A run closed before its end whose operation has not returned yet; no new run starts meanwhile.
    bool isWindingDown() const { return m_liveRuns > (m_isRunning ? 1 : 0); }

    // --- Derived -----------------------------------------------------------------
    std::shared_ptr<BatchOperation> selectedBatchOperation() const;
    // The files of `files()` that are selected, in list order.
    QList<BatchFileItem> batchFiles() const;
    double overallProgress() const;
    BatchTaskSummary summary() const;
    // Seconds from the start to the end of the run (to now while it runs); none before a run.
    std::optional<double> elapsedSeconds() const;
    std::optional<BatchFileItem> currentRunningFile() const;
    std::optional<double> currentRunningProgress() const;
    int remainingCount() const override { return summary().remaining; }
    std::optional<RecognitionBackend> currentRunBackend() const override;

    // --- Window, folder, selection -------------------------------------------------
    void open() override;
    void revealWindow() override;
    void hideToBackground();
    void handleSheetDismissed();
    void close();
    void reset();
    void selectAll();
    void deselectAll();
    void setSelected(const QString &filePath, bool selected);
    void setSelectedOperationID(std::optional<QString> id);
    void goToOperationSelection();
    void backToFileSelection();

    // The regular, non-hidden files of `directory` with a video extension, sorted
    // by name without regard to case (stable: equal names keep the listing's order).
    // A name that is not in the system's encoding is listed too, marked
    // `unreadableName`; selectAll() and setSelected() never select it.
    static QList<BatchFileItem> discoverVideoFiles(const QString &directory);

    // --- Run -------------------------------------------------------------------------
    void start();
    void confirmPendingStart();
    void cancelPendingStart();
    void cancel();
    void confirmCancel();
    void dismissCancelConfirmation();
    void cancelForQuit() override;

    // --- The header's view of a run ---------------------------------------------------
    std::optional<Operation> selectedOperation() const override;
    std::optional<QString> indicatorProgressText(double progress) const override;
    std::optional<RunningFile> runningFile() const override;
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) override;

Q_SIGNALS:
    void isWindowPresentedChanged();
    void stepChanged();
    void filesChanged();
    void selectionChanged();
    void selectedOperationIDChanged();
    void itemStatusesChanged();
    // isRunning, isFinished, startedAt, finishedAt or the winding-down state.
    void runStateChanged();
    void pendingConfirmationChanged();
    void pendingCancelMessageChanged();
    void cancelOutcomeChanged();
    // After any of the above.
    void stateChanged();

private:
    QCoro::Task<void> checkAndStart(std::shared_ptr<BatchOperation> operation, QList<BatchFileItem> files,
                                    CancellationToken token, qint64 generation);
    QCoro::Task<void> acknowledgeAndBegin(std::shared_ptr<BatchOperation> operation, QList<BatchFileItem> files,
                                          qint64 generation);
    void begin(const std::shared_ptr<BatchOperation> &operation, const QList<BatchFileItem> &files);
    QCoro::Task<void> run(std::shared_ptr<BatchOperation> operation, QList<BatchFileItem> files,
                          CancellationToken token, qint64 generation);
    void finishRun(qint64 generation);
    void performCancel();

    // Status writes of a task started under `generation`; nothing once it is stale.
    void setStatus(qint64 generation, const QString &filePath, const BatchItemStatus &status);

    void setWindowPresented(bool presented);
    void setStep(BatchStep step);
    void setFiles(QList<BatchFileItem> files);
    void setSelection(QSet<QString> paths);
    void setItemStatuses(QHash<QString, BatchItemStatus> statuses);
    void setRunState(bool running, bool finished);
    void setPendingConfirmation(std::optional<BatchStartConfirmation> confirmation);
    void setPendingCancel(std::optional<QString> message, std::optional<BatchCancelContext> context);
    void setCancelOutcome(std::optional<BatchCancelContext> context);

    QList<std::shared_ptr<BatchOperation>> m_operations;
    QPointer<VideoStore> m_videoStore;
    QPointer<ToastStore> m_toastStore;
    std::function<void()> m_bringToFront;

    bool m_isWindowPresented = false;
    BatchStep m_step = BatchStep::selectFiles;
    QList<BatchFileItem> m_files;
    QSet<QString> m_selectedFilePaths;
    QString m_directoryPath;
    std::optional<QString> m_selectedOperationID;
    QHash<QString, BatchItemStatus> m_itemStatuses;
    bool m_isRunning = false;
    bool m_isFinished = false;
    std::optional<QDateTime> m_startedAt;
    std::optional<QDateTime> m_finishedAt;
    std::optional<BatchStartConfirmation> m_pendingConfirmation;
    std::optional<QString> m_pendingCancelMessage;
    std::optional<BatchCancelContext> m_pendingCancelContext;
    std::optional<RecognitionBackend> m_cancelledBackend;
    std::optional<SubtitleCancelBillingTier> m_cancelledTier;
    std::optional<qint64> m_cancelledFrozenPoints;

    struct PendingStart {
        std::shared_ptr<BatchOperation> operation;
        QList<BatchFileItem> files;
    };
    std::optional<PendingStart> m_pendingStart;
    std::optional<CancellationToken> m_readinessToken;
    std::optional<CancellationToken> m_batchToken;
    qint64 m_runGeneration = 0;
    // Run tasks that have not returned yet (a closed run may still be winding down).
    int m_liveRuns = 0;
};
