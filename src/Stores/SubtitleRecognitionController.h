#pragma once

#include "Models/PendingRecognitionCancelRun.h"
#include "Models/RecognitionBackend.h"
#include "Models/RecognitionCancelPlanner.h"
#include "Models/RecognitionTaskRecord.h"
#include "Models/SubtitleEvent.h"
#include "Models/SubtitleRecognitionRequest.h"
#include "Services/Subtitle/SubtitleEventStream.h"
#include "Stores/WeakLink.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class BatchActivity;
class CloudAccountStore;
class SubtitleRecognitionRunner;
class SubtitleRecognitionHost;

// The recognition flow of the subtitle store: start checks and the cloud cost
// preview, one consuming task per run that applies the service's events to
// the store, the cancel protocol with its billing confirmation, and the
// resumption of a task saved by an earlier run.
//
// A generation number, raised by every start, cancel, close and reset, keeps
// the end of a run that was stopped or replaced from touching the store.
// Owned by the store; interface thread only.
class SubtitleRecognitionController
{
public:
    explicit SubtitleRecognitionController(SubtitleRecognitionHost &store);
    ~SubtitleRecognitionController();
    SubtitleRecognitionController(const SubtitleRecognitionController &) = delete;
    SubtitleRecognitionController &operator=(const SubtitleRecognitionController &) = delete;

    void attach(SubtitleRecognitionRunner *runner, CloudAccountStore *cloudAccount, BatchActivity *batch);
    void attachBatch(BatchActivity *batch);
    SubtitleRecognitionRunner *runner() const { return m_runner; }

    void recognizeSubtitles();
    void confirmCloudPreflight();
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
    void beginCancelForQuit();

    // The open video changed: forget the run without stopping the service.
    void reset();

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
    void stopReading();
    void dropPendingCancel();

    std::optional<RecognitionCancelPlanner::State> cancelState() const;
    void performCancel(const RecognitionCancelPlanner::State &state, bool showReport);
    QCoro::Task<void> resolveCancel(PendingRecognitionCancelRun pending, quint64 generation, bool showReport);

    SubtitleRecognitionHost &m_store;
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
};
