#pragma once

#include "Foundation/CancellationToken.h"
#include "Models/Cloud/CloudTaskRecords.h"
#include "Models/Subtitle/RecognitionAudioQuality.h"
#include "Models/Subtitle/SubtitleCloudState.h"
#include "Models/Subtitle/SubtitleDocument.h"
#include "Models/Subtitle/SubtitleLogStatus.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/Cloud/CloudUploadProgressBridge.h"
#include "Services/Recognition/RecognitionTaskRepository.h"
#include "Services/Subtitle/CloudRunEnvironment.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CloudTaskPoller;
class RecognitionImporter;
class SubtitleEventChannel;
class SubtitleService;

// One recognition by the metered cloud service, fresh or resumed from the
// video's task record: extract and hash the audio, get an upload ticket and
// upload (renewing a refused ticket once), submit with one retry, poll with
// back-off while the shown progress only rises, then download, import and
// save. Everything is reported on the run's event stream; the run itself
// never throws.
//
// Lives inside the service's run task on the interface thread. It reaches the
// service only through a guarded pointer, and writes the service's run record
// only while its own token is not cancelled (a cancel hands the record to the
// interface and may already have started the next run).
class CloudRecognitionRun
{
public:
    static constexpr int totalSteps = 6;
    static constexpr qint64 maxVideoDurationMs = 18'000'000;
    static constexpr qint64 maxAudioBytes = 524'288'000;
    static constexpr qint64 hashChunkBytes = 1'048'576;

    using PollLimits = CloudRunEnvironment::PollLimits;
    using Environment = CloudRunEnvironment;

    CloudRecognitionRun(Environment environment, std::shared_ptr<SubtitleEventChannel> channel, CancellationToken token);

    QCoro::Task<void> run(QString videoPath, QString apiKey, RecognitionAudioQuality quality);
    QCoro::Task<void> resume(QString videoPath, QString apiKey);

    // The error of a task that ended without success.
    static CloudAPIError terminalError(const CloudTaskSnapshot &snapshot);
    // Asks the server to cancel a task; the answer or failure is only logged.
    // Returns whether the server answered.
    static QCoro::Task<bool> bestEffortCancel(std::shared_ptr<CloudAPIClient> client, QString apiKey, QString taskId);
    // A server time ("…T…Z", with or without milliseconds) as a short local date and time; other text unchanged.
    static QString retentionTimeText(const QString &iso);
    // The saved document of a task that succeeded while its run was cancelled.
    static QCoro::Task<SubtitleDocument> fetchSucceeded(std::shared_ptr<CloudAPIClient> client,
                                                        RecognitionTaskRepository tasks, RecognitionImporter *importer,
                                                        QString taskId, QString apiKey, QString videoPath);

private:
    QCoro::Task<CloudSubmitResult> submitTask(QString apiKey, QString taskId);
    // The poller of this run's task, reporting on its stream and run record.
    CloudTaskPoller makePoller();
    QCoro::Task<void> finishResult(QString apiKey, QString taskId, CloudTaskSnapshot snapshot, QString videoPath);
    QCoro::Task<void> uploadWithRenewal(QString audioPath, CloudUploadTicket &ticket, qint64 size, QString filename,
                                        QString sha256, qint64 durationMs, QString idempotencyKey, QString apiKey,
                                        QString videoPath);

    void log(int step, SubtitleLogStatus status, const QString &message,
             std::optional<SubtitleRecognitionStage> stage = std::nullopt, std::optional<double> progress = std::nullopt,
             std::optional<qint64> remainingMs = std::nullopt);
    void yieldState(const SubtitleCloudState &state);
    // Ends the stream with `error` (none: a normal end).
    void end(std::exception_ptr error = nullptr);
    template <typename F>
    void updateRun(F &&change);
    bool takeUiCancelled(const QString &taskId);
    // Cancels a task the run gives up on in a task of its own; the record is
    // cleared only once the server answered, so a cancel cut short by quitting
    // leaves it for the next start to settle.
    void startDetachedCancel(const QString &apiKey, const QString &taskId, const QString &videoPath);
    static QCoro::Task<void> cancelThenClear(QPointer<SubtitleService> service, std::shared_ptr<CloudAPIClient> client,
                                             RecognitionTaskRepository tasks, QString apiKey, QString taskId,
                                             QString videoPath);

    Environment m_env;
    std::shared_ptr<SubtitleEventChannel> m_channel;
    CancellationToken m_token;
    std::shared_ptr<CloudUploadProgressBridge> m_bridge;
};
