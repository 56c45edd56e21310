#pragma once

#include "Models/Cloud/CloudPreflightContext.h"
#include "Models/RecognitionBackend.h"
#include "Models/Subtitle/PendingRecognitionCancel.h"
#include "Models/Subtitle/PendingRecognitionCancelRun.h"
#include "Models/Subtitle/RecognitionCancelPlanner.h"
#include "Models/Subtitle/RecognitionCancelReport.h"
#include "Models/Subtitle/RecognitionSession.h"
#include "Models/Subtitle/RecognitionTaskRecord.h"
#include "Models/Subtitle/SubtitleCloudState.h"
#include "Models/Subtitle/SubtitleEvent.h"
#include "Models/Subtitle/SubtitleLogEntry.h"
#include "Models/Subtitle/SubtitleRecognitionRequest.h"
#include "Models/Subtitle/SubtitleRecognizeResult.h"
#include "Services/Subtitle/SubtitleEventStream.h"
#include "Stores/WeakLink.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class BatchActivity;
class CloudAccountStore;
class SubtitleRecognitionRunner;
class SubtitleStore;

// The recognition flow of the subtitle store: start checks and the cloud cost
// preview, one consuming task per run that applies the service's events to
// the store, the cancel protocol with its billing confirmation, and the
// resumption of a task saved by an earlier run.
//
// It keeps the state of the recognition (the run, its log and log window,
// the cloud progress, the cost preview, the cancel question and report, the
// resumable task), each field with a change signal that fires only on a
// real change, except the result and the log, which signal every write (a
// repeated failure with the same text is still a new attempt to show). The
// subtitle store hands that state on to the views as its own; a run's
// document goes into the store.
//
// A generation number, raised by every start, cancel, close and reset, keeps
// the end of a run that was stopped or replaced from touching either.
// Owned by the subtitle store; interface thread only.
class SubtitleRecognitionController : public QObject
{
    Q_OBJECT

public:
    explicit SubtitleRecognitionController(SubtitleStore &store, QObject *parent = nullptr);
    ~SubtitleRecognitionController() override;

    void attach(SubtitleRecognitionRunner *runner, CloudAccountStore *cloudAccount, BatchActivity *batch);
    void attachBatch(BatchActivity *batch);
    SubtitleRecognitionRunner *runner() const { return m_runner; }

    // --- State ---
    bool isRecognizing() const { return m_recognizing; }
    bool isLogDialogVisible() const { return m_logDialogVisible; }
    const std::optional<SubtitleRecognizeResult> &recognizeResult() const { return m_recognizeResult; }
    const QList<SubtitleLogEntry> &logs() const { return m_logs; }
    const std::optional<SubtitleCloudState> &cloudState() const { return m_cloudState; }
    const std::optional<RecognitionSession> &session() const { return m_session; }
    const std::optional<CloudPreflightContext> &pendingCloudPreflight() const { return m_pendingCloudPreflight; }
    const std::optional<RecognitionTaskRecord> &resumableTask() const { return m_resumableTask; }
    const std::optional<PendingRecognitionCancel> &pendingCancel() const { return m_pendingCancel; }
    const std::optional<RecognitionCancelReport> &cancelReport() const { return m_cancelReport; }

    void recognizeSubtitles();
    void confirmCloudPreflight();
    void cancelCloudPreflight();
    bool isRecognitionBusy() const;
    bool setRecognitionBackend(RecognitionBackend backend);
    QCoro::Task<void> refreshResumableTask();
    void resumeTask();

    void hideLogDialog();
    void revealLogDialog();
    void closeLogDialog();
    void handleLogSheetDismissed();

    bool requestCancel(RecognitionCancelPlanner::Trigger trigger, std::function<void()> followUp);
    void confirmPendingCancel();
    void dismissPendingCancel();
    void dismissCancelReport();
    void beginCancelForQuit();

    // The open video changed: forget the run without stopping the service.
    void reset();

Q_SIGNALS:
    void recognizingChanged();
    void logDialogVisibleChanged();
    void recognizeResultChanged();
    void logsChanged();
    void cloudStateChanged();
    void sessionChanged();
    void pendingCloudPreflightChanged();
    void resumableTaskChanged();
    void pendingCancelChanged();
    void cancelReportChanged();
    // Any of isRecognizing, isLogDialogVisible and the log changed.
    void activityChanged();
    // A run ended while its log was hidden: the application comes to the front.
    void raiseApplicationRequested();

private:
    // The events of one run, with a way to stop reading them.
    struct Run {
        std::optional<SubtitleEventStream> stream;
        bool stopped = false;
    };

    // Refreshes what is out of date in the account store for the configured cloud key.
    void refreshCloudAccountIfNeeded();
    void reportStartFailure(const QString &message);
    bool prepareCloudPreflight();
    // Asks first when another run goes on; never stops a billed run silently.
    void startRecognition(RecognitionBackend backend, std::optional<RecognitionTaskRecord> resumeRecord);
    void startNow(RecognitionBackend backend, std::optional<RecognitionTaskRecord> resumeRecord);
    std::optional<SubtitleRecognitionRequest> makeRequest(RecognitionBackend backend,
                                                          const std::optional<RecognitionTaskRecord> &resume,
                                                          const QString &videoPath) const;
    QCoro::Task<void> consume(std::shared_ptr<Run> run, quint64 generation, RecognitionBackend backend);
    void applyEvent(const SubtitleEvent &event);
    void finishRun(quint64 generation, RecognitionBackend backend, std::exception_ptr error);
    QString failureMessage(std::exception_ptr error) const;
    // Hands a result the run made but could not write to the store, which keeps it pending.
    void keepUnsavedResult(const std::exception_ptr &error);
    void stopReading();
    void dropPendingCancel();

    std::optional<RecognitionCancelPlanner::State> cancelState() const;
    void performCancel(const RecognitionCancelPlanner::State &state, bool showReport);
    QCoro::Task<void> resolveCancel(PendingRecognitionCancelRun pending, quint64 generation, bool showReport);

    void setRecognizing(bool recognizing);
    void setLogDialogVisible(bool visible);
    void setRecognizeResult(std::optional<SubtitleRecognizeResult> result);
    void setLogs(QList<SubtitleLogEntry> logs);
    void appendLog(const SubtitleLogEntry &entry);
    void setCloudState(std::optional<SubtitleCloudState> state);
    void setSession(std::optional<RecognitionSession> session);
    void setPendingCloudPreflight(std::optional<CloudPreflightContext> context);
    void setResumableTask(std::optional<RecognitionTaskRecord> record);
    void setPendingCancel(std::optional<PendingRecognitionCancel> pending);
    void setCancelReport(std::optional<RecognitionCancelReport> report);

    SubtitleStore &m_store;
    SubtitleRecognitionRunner *m_runner = nullptr;
    QPointer<CloudAccountStore> m_cloudAccount;
    WeakLink<BatchActivity> m_batch;
    // Refreshes the account when the stored cloud key has been read.
    QMetaObject::Connection m_storedKeyConnection;

    quint64 m_generation = 0;
    std::shared_ptr<Run> m_run;
    std::function<void()> m_pendingFollowUp;
    // Raised by every refresh; only the latest answer is written.
    quint64 m_refreshTicket = 0;
    // Cleared when the controller goes away, so that suspended tasks end quietly.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    bool m_recognizing = false;
    bool m_logDialogVisible = false;
    std::optional<SubtitleRecognizeResult> m_recognizeResult;
    QList<SubtitleLogEntry> m_logs;
    std::optional<SubtitleCloudState> m_cloudState;
    std::optional<RecognitionSession> m_session;
    std::optional<CloudPreflightContext> m_pendingCloudPreflight;
    std::optional<RecognitionTaskRecord> m_resumableTask;
    std::optional<PendingRecognitionCancel> m_pendingCancel;
    std::optional<RecognitionCancelReport> m_cancelReport;
};
