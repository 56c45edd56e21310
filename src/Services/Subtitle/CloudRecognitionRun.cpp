/*
 * Takes a video through cloud recognition: extract and check the audio, obtain an upload ticket,
 * upload, submit, poll, and import the result. Progress and the outcome go out as events on one
 * channel, which is finished on each return from a fresh or resumed run. A task record saved
 * before the upload lets a later resumption find the server's task. How far a run got decides what
 * a failure does: a task not yet submitted is cancelled, a submitted one keeps its record while
 * the failure may be temporary.
 */
#include "Services/Subtitle/CloudRecognitionRun.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellableAwait.h"
#include "Foundation/CancellationError.h"
#include "Foundation/FormatUtils.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/Video/VideoInfo.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Storage/StorageError.h"
#include "Services/Storage/StorageSupport.h"
#include "Services/Subtitle/CloudResultFetcher.h"
#include "Services/Subtitle/CloudTaskPoller.h"
#include "Services/Subtitle/RecognitionErrorText.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleEventStream.h"
#include "Services/Subtitle/SubtitleService.h"
#include "Services/Video/VideoService.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <QtConcurrent>

#include <cmath>

namespace {

namespace Log = L10nKeys::SubtitleLog;
using Stage = SubtitleRecognitionStage;
using Status = SubtitleLogStatus;

using RecognitionErrorText::describe;
using RecognitionErrorText::holds;

// An exception_ptr can be examined only by rethrowing it. The error must not be null; anything but
// a CloudAPIError gives an empty result.
std::optional<CloudAPIError> cloudError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudAPIError &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

// Works on its own copies and uses nothing of the run object, so it can go on after the run is
// gone.
QCoro::Task<void> CloudRecognitionRun::cancelThenClear(QPointer<SubtitleService> service, std::shared_ptr<CloudAPIClient> client,
                                                       RecognitionTaskRepository tasks, QString apiKey, QString taskId,
                                                       QString videoPath)
{
    auto cancelling = bestEffortCancel(client, apiKey, taskId);
    const bool answered = co_await cancelling;
    if (answered) {
        // Read again after the wait: by now the video may have a record for another task, and that
        // one must stay.
        const auto record = tasks.record(videoPath);
        if (record && record->taskId == taskId)
            tasks.clear(videoPath);
    }
    // Reported whether or not the server answered, as the counterpart of cloudCancelStarted. The
    // guarded pointer is null if the service was destroyed during the wait.
    if (service)
        service->cloudCancelEnded();
}

CloudRecognitionRun::CloudRecognitionRun(Environment environment, std::shared_ptr<SubtitleEventChannel> channel,
                                         CancellationToken token)
    : m_env(std::move(environment)), m_channel(std::move(channel)), m_token(std::move(token))
{
}

// MARK: - Events and records

void CloudRecognitionRun::log(int step, SubtitleLogStatus status, const QString &message,
                              std::optional<SubtitleRecognitionStage> stage, std::optional<double> progress,
                              std::optional<qint64> remainingMs)
{
    SubtitleLogEntry entry;
    entry.step = step;
    entry.totalSteps = totalSteps;
    entry.status = status;
    entry.message = message;
    entry.timestamp = QDateTime::currentDateTimeUtc();
    entry.stage = stage;
    entry.progress = progress;
    entry.estimatedRemainingMs = remainingMs;
    m_channel->yield(SubtitleEvent{entry});
}

void CloudRecognitionRun::yieldState(const SubtitleCloudState &state) { m_channel->yield(SubtitleEvent{state}); }

// Without an error the stream finishes normally. Each return from run and resume has called this
// once, directly or through failStep.
void CloudRecognitionRun::end(std::exception_ptr error) { m_channel->finish(std::move(error)); }

// Applies a change to the service's record of the active run. Nothing happens when the service or
// record is gone or the run has been cancelled, so a cancelled run no longer alters what the
// service holds.
template <typename F>
void CloudRecognitionRun::updateRun(F &&change)
{
    SubtitleService *service = m_env.service;
    RecognitionActiveRun *record = service ? service->activeRunRecord() : nullptr;
    if (!record || m_token.isCancelled())
        return;
    change(*record);
}

// False also when the service is gone; the run then cancels the task itself.
bool CloudRecognitionRun::takeUiCancelled(const QString &taskId)
{
    SubtitleService *service = m_env.service;
    return service && service->takeUiCancelled(taskId);
}

void CloudRecognitionRun::startDetachedCancel(const QString &apiKey, const QString &taskId, const QString &videoPath)
{
    // Announced before the coroutine starts, because a QCoro task runs at once and reports its end
    // by itself.
    if (SubtitleService *service = m_env.service)
        service->cloudCancelStarted();
    // The task object is dropped on purpose: the coroutine keeps running without being awaited, so
    // the run can end without waiting for the server.
    auto detached = cancelThenClear(m_env.service, m_env.client, m_env.tasks, apiKey, taskId, videoPath);
}

// The callbacks hold a pointer to this run, so the poller must not outlive it; run and resume keep
// it as a local variable. Its log lines all belong to step 5.
CloudTaskPoller CloudRecognitionRun::makePoller()
{
    CloudTaskPoller::Reporting reporting;
    reporting.log = [this](Status status, const QString &message, Stage stage, std::optional<double> progress,
                           std::optional<qint64> remainingMs) { log(5, status, message, stage, progress, remainingMs); };
    reporting.state = [this](const SubtitleCloudState &state) { yieldState(state); };
    // Each answer refreshes what the service knows about the task. The submitted flag follows the
    // reported status, so it can also turn false again.
    reporting.answered = [this](const CloudTaskSnapshot &snapshot) {
        updateRun([&](RecognitionActiveRun &run) {
            run.tier = CloudTaskStatusRules::cancelBillingTier(snapshot.status);
            run.frozenPoints = snapshot.frozenPoints;
            run.cloudSubmitted = CloudTaskStatusRules::isFrozen(snapshot.status);
        });
    };
    return CloudTaskPoller(m_env, m_token, std::move(reporting));
}

// MARK: - Fresh run

QCoro::Task<void> CloudRecognitionRun::run(QString videoPath, QString apiKey, RecognitionAudioQuality quality)
{
    // Checked before the first step, so no audio is extracted that could not be sent.
    if (!m_env.client) {
        const CloudAPIError error = CloudAPIError::notConfigured();
        log(1, Status::error, error.errorDescription(), Stage::failed);
        end(std::make_exception_ptr(error));
        co_return;
    }
    const std::shared_ptr<CloudAPIClient> client = m_env.client;
    // The log line has to go out before end, which finishes the channel.
    const auto failStep = [this](int step, const QString &message, std::optional<Stage> stage, std::exception_ptr error) {
        log(step, Status::error, message, stage);
        end(std::move(error));
    };
    const QString tooLargeText = L10nRuntime::text(L10nKeys::CloudError::tooLarge);

    log(1, Status::running, L10nRuntime::text(Log::audioExtracting), Stage::extractingAudio, 0.01);
    VideoInfo info;
    try {
        // Fetched and checked for null again at each step, since the service can disappear during
        // a wait. Its loss ends the run with a CancellationError.
        SubtitleService *service = m_env.service;
        if (!service)
            throw CancellationError();
        auto probing = service->videoService()->videoInfo(videoPath, m_token);
        info = co_await probing;
    } catch (...) {
        const auto error = std::current_exception();
        failStep(1, L10nRuntime::text(Log::fetchDurationFailed, {describe(error)}), std::nullopt, error);
        co_return;
    }
    // A duration that is no finite number cannot be checked against the limit: refused like a too long one.
    const double roundedMs = std::round(info.duration * 1000.0);
    if (!std::isfinite(roundedMs) || roundedMs > double(maxVideoDurationMs)) {
        failStep(1, tooLargeText, Stage::failed, std::make_exception_ptr(KadrelError::cloudPrecheck(tooLargeText)));
        co_return;
    }
    // Converted only after the check above, as turning a non-finite or far too large double into
    // an integer is undefined. For example, 90.0006 s gives 90000.6 and becomes 90001 ms.
    const qint64 durationMs = qint64(roundedMs);

    QString audioPath;
    try {
        SubtitleService *service = m_env.service;
        if (!service)
            throw CancellationError();
        // Any quality other than kbps64 is extracted at 32.
        auto extracting = service->extractAudio(videoPath, quality == RecognitionAudioQuality::kbps64 ? 64 : 32, m_token);
        audioPath = co_await extracting;
    } catch (...) {
        const auto error = std::current_exception();
        failStep(1, L10nRuntime::text(Log::audioExtractFailed, {describe(error)}), std::nullopt, error);
        co_return;
    }
    if (const auto message = SubtitleService::audioValidationMessage(SubtitleService::validateAudio(audioPath, info.duration))) {
        failStep(1, *message, Stage::failed, std::make_exception_ptr(KadrelError::cloudPrecheck(*message)));
        co_return;
    }
    log(1, Status::done, L10nRuntime::text(Log::audioExtractDone), Stage::extractingAudio, 0.10);

    // Checked before hashing, so a file over the limit is not read through for nothing.
    const qint64 size = SubtitleService::fileSize(audioPath);
    if (size > maxAudioBytes) {
        failStep(2, tooLargeText, Stage::failed, std::make_exception_ptr(KadrelError::cloudPrecheck(tooLargeText)));
        co_return;
    }
    log(2, Status::running, L10nRuntime::text(Log::cloudPreparingUpload), Stage::submitting, 0.11);
    // Read in 1 MiB chunks on a worker: memory stays flat and the interface keeps drawing.
    using Hashed = std::pair<QString, std::exception_ptr>;
    // The path is copied into the worker. A failure comes back as a value beside the hash, so it
    // can be worded and logged here with the other steps.
    QFuture<Hashed> hashing = QtConcurrent::run([audioPath]() -> Hashed {
        try {
            return {StorageSupport::sha256HexOfFile(audioPath, hashChunkBytes), nullptr};
        } catch (...) {
            return {QString(), std::current_exception()};
        }
    });
    // Cancelling does not stop the hashing; the token is used again with the ticket request.
    const Hashed hashed = co_await hashing;
    if (hashed.second) {
        const QString text = L10nRuntime::text(Log::audioExtractFailed, {describe(hashed.second)});
        failStep(2, text, Stage::failed, std::make_exception_ptr(KadrelError::cloudPrecheck(text)));
        co_return;
    }
    const QString sha256 = hashed.first;
    // One key for the whole run: a renewed ticket is requested with the same one.
    const QString idempotencyKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString filename = QFileInfo(audioPath).fileName();

    CloudUploadTicket ticket;
    // These flags live outside the try block because the handling after it depends on them:
    // ticketAccepted says there is a server task to clean up, submitted that a failure must no
    // longer cancel it, taskEnded that nothing is left to resume.
    bool ticketAccepted = false;
    bool submitted = false;
    bool taskEnded = false;
    std::exception_ptr failure;
    try {
        auto creating = client->createUpload(apiKey, filename, size, QStringLiteral("audio/mpeg"), durationMs, sha256,
                                             idempotencyKey);
        auto ticketRequest = CancellableAwait::run(std::move(creating), m_token, client);
        ticket = co_await ticketRequest;
        // The ticket may allow less than the general limit. With a limit of 20 MB and a file of 30
        // MB the task is cancelled at once; no record has been saved yet, so there is none to
        // clear.
        if (ticket.maxSize && *ticket.maxSize < size) {
            auto cancelling = bestEffortCancel(client, apiKey, ticket.taskId);
            co_await cancelling;
            const QString text =
                L10nRuntime::text(L10nKeys::CloudError::audioTooLarge, {FormatUtils::fileSize(size), FormatUtils::fileSize(*ticket.maxSize)});
            failStep(2, text, Stage::failed, std::make_exception_ptr(KadrelError::cloudPrecheck(text)));
            co_return;
        }
        // From here on a failure or cancel has to deal with the ticket's task.
        ticketAccepted = true;
        RecognitionTaskRecord record;
        record.backend = RecognitionBackend::cloud;
        record.taskId = ticket.taskId;
        record.videoPath = videoPath;
        record.createdAt = m_env.tasks.now();
        record.stage = cloudStageCode(CloudStage::awaitingUpload);
        // The task goes on; without its record it cannot be picked up again
        // after a quit, and the user must know that before paying for it.
        if (const auto failure = m_env.tasks.save(record, videoPath))
            log(2, Status::error, L10nRuntime::text(Log::taskRecordFailed, {*failure}), Stage::submitting, 0.11);
        updateRun([&](RecognitionActiveRun &run) { run.taskId = ticket.taskId; });

        log(2, Status::done, L10nRuntime::text(Log::cloudUploadReady), Stage::submitting, 0.12);
        log(3, Status::running, L10nRuntime::text(Log::uploading, {QStringLiteral("TOS")}), Stage::uploading, 0.12);
        // The ticket is passed by reference and may name another task afterwards, so the lines
        // below read its task ID again instead of keeping an earlier copy.
        auto uploading = uploadWithRenewal(audioPath, ticket, size, filename, sha256, durationMs, idempotencyKey, apiKey, videoPath);
        co_await uploading;
        log(3, Status::done, L10nRuntime::text(Log::uploadDone), Stage::uploading, 0.30);
        // A cancel that arrives just as the upload ends is caught here, before the task is
        // submitted.
        m_token.throwIfCancelled();

        log(4, Status::running, L10nRuntime::text(Log::submitting), Stage::submitting, 0.31);
        auto submitting = submitTask(apiKey, ticket.taskId);
        const CloudSubmitResult answer = co_await submitting;
        // Set as soon as the answer is in: a later failure, even of the next line, must treat the
        // task as submitted.
        submitted = true;
        updateRun([&](RecognitionActiveRun &run) {
            run.cloudSubmitted = true;
            run.frozenPoints = answer.frozenPoints;
            run.tier = CloudTaskStatusRules::cancelBillingTier(answer.status);
        });
        // Sent to the listener and also handed to the poller as its starting state, so polling
        // continues from these points and this progress.
        SubtitleCloudState state;
        state.stage = Stage::submitting;
        state.status = answer.status;
        state.progress = 0.35;
        state.frozenPoints = answer.frozenPoints;
        state.billingReason = answer.billingReason;
        yieldState(state);
        log(4, Status::done, L10nRuntime::text(Log::cloudSubmitted), Stage::submitting, 0.35);
        log(5, Status::running, L10nRuntime::text(Log::waitingResult), Stage::queued, 0.36);

        CloudTaskPoller poller = makePoller();
        auto polling = poller.poll(apiKey, ticket.taskId, videoPath, state);
        const CloudTaskSnapshot last = co_await polling;
        if (last.status != CloudTaskStatus::succeeded) {
            // Set before the throw, because the error alone may look retryable although the task
            // is over.
            taskEnded = true;
            throw terminalError(last);
        }
        log(5, Status::done, L10nRuntime::text(Log::resultDone), Stage::finalizing, 0.98);
        auto finishing = finishResult(apiKey, ticket.taskId, last, videoPath);
        co_await finishing;
        end();
        co_return;
    } catch (...) {
        // C++ allows no co_await inside a handler, and the cleanup has to wait for the server, so
        // the error is kept and dealt with after the block.
        failure = std::current_exception();
    }

    // Read only now, so after a renewal it is the renewed task.
    const std::optional<QString> taskId = ticketAccepted ? std::optional<QString>(ticket.taskId) : std::nullopt;
    // The token is asked as well as the error: stopping a transfer can surface as some other
    // exception, and it still counts as a cancel.
    if (m_token.isCancelled() || holds<CancellationError>(failure)) {
        // The interface may already be cancelling this task with its billing
        // outcome; otherwise the run cancels it itself. The record goes once
        // the server has taken the cancel, never before.
        if (taskId && !takeUiCancelled(*taskId))
            startDetachedCancel(apiKey, *taskId, videoPath);
        qCInfo(AppLog::cloud).noquote() << QStringLiteral("云端识别已取消：taskId=%1").arg(taskId.value_or(QStringLiteral("-")));
        end(std::make_exception_ptr(CancellationError()));
        co_return;
    }
    const QString description = describe(failure);
    // The server did its part and only reading the result failed. It is reported as an issue
    // naming the raw file, the stream ends without an error, and this branch leaves the task
    // record alone.
    if (holds<RecognitionParseError>(failure)) {
        log(6, Status::error, description, Stage::succeeded, 1.0);
        m_channel->yield(SubtitleEvent{RecognitionResultIssue{description, SubtitleService::rawFileName}});
        end();
        co_return;
    }
    const std::optional<CloudAPIError> cloud = cloudError(failure);
    // Three outcomes. Before the submission the task is cancelled and its record cleared, even if
    // the cancel gets no answer. After it, a final error clears the record only. A retryable one,
    // such as a lost connection while polling, keeps it for resume.
    if (taskId && !submitted) {
        auto cancelling = bestEffortCancel(client, apiKey, *taskId);
        co_await cancelling;
        m_env.tasks.clear(videoPath);
    } else if (taskEnded || (cloud && !cloud->isRetryable()) || holds<KadrelError>(failure)) {
        // A task that ended on the server has nothing left to resume, even when
        // its error reads as retryable: keeping it would replay the failure.
        m_env.tasks.clear(videoPath);
    }
    qCWarning(AppLog::cloud).noquote() << QStringLiteral("云端识别失败：%1").arg(description);
    log(6, Status::error, L10nRuntime::text(Log::cloudFailed, {description}), Stage::failed, 1.0);
    end(failure);
}

// Uploads the audio and allows one renewal when the ticket is refused. The ticket is the caller's
// own variable and is overwritten by the renewed one, so it must stay alive until this coroutine
// ends.
QCoro::Task<void> CloudRecognitionRun::uploadWithRenewal(QString audioPath, CloudUploadTicket &ticket, qint64 size,
                                                         QString filename, QString sha256, qint64 durationMs,
                                                         QString idempotencyKey, QString apiKey, QString videoPath)
{
    const std::shared_ptr<CloudAPIClient> client = m_env.client;
    m_bridge = std::make_shared<CloudUploadProgressBridge>();
    // Holds the bridge and the channel by shared pointers and not the run, so a late progress call
    // never touches a destroyed run.
    const auto onProgress = [bridge = m_bridge, channel = m_channel](double fraction) {
        bridge->forward(fraction, [&channel](int percent) {
            SubtitleCloudState state;
            state.stage = Stage::uploading;
            // Maps 0 to 100 percent onto 0.12 to 0.30, the values logged before and after the
            // upload: 50 percent gives 0.09 + 0.12 = 0.21.
            state.progress = percent * 0.18 / 100.0 + 0.12;
            channel->yield(SubtitleEvent{state});
        });
    };
    bool refused = false;
    try {
        auto uploading = client->upload(audioPath, ticket, onProgress, m_token);
        auto firstUpload = CancellableAwait::run(std::move(uploading), m_token, client);
        co_await firstUpload;
        co_return;
    } catch (const CloudAPIError &e) {
        // Only a forbidden answer is taken for a ticket that is no longer valid; other errors go
        // to run, and so does this one once the run is cancelled.
        if (e.kind != CloudAPIError::Kind::forbidden || m_token.isCancelled())
            throw;
        // The renewal needs co_await, which a handler does not allow, so control leaves the
        // handler first.
        refused = true;
    }
    Q_ASSERT(refused);
    qCInfo(AppLog::cloud).noquote() << QStringLiteral("上传凭据失效，重新申请：taskId=%1").arg(ticket.taskId);
    auto renewing = client->createUpload(apiKey, filename, size, QStringLiteral("audio/mpeg"), durationMs, sha256, idempotencyKey);
    auto renewal = CancellableAwait::run(std::move(renewing), m_token, client);
    CloudUploadTicket renewed = co_await renewal;
    // Handed back before anything below can throw, so that run cancels the renewed task and not
    // the old one.
    ticket = renewed;
    // From here on the run, its record and any cancel name the renewed task:
    // the first one is dead, and a resumption or cancel of it would miss the real one.
    if (auto record = m_env.tasks.record(videoPath); record && record->backend == RecognitionBackend::cloud) {
        // Only the task ID changes, so the creation time stays. If no record exists, for instance
        // because the first save failed, none is made here.
        record->taskId = renewed.taskId;
        if (const auto failure = m_env.tasks.save(*record, videoPath))
            log(3, Status::error, L10nRuntime::text(Log::taskRecordFailed, {*failure}), Stage::uploading, 0.12);
    }
    updateRun([&](RecognitionActiveRun &run) { run.taskId = renewed.taskId; });
    // Thrown, not logged here: run sees a task that was never submitted, cancels it and clears the
    // record.
    if (renewed.maxSize && *renewed.maxSize < size)
        throw KadrelError::cloudPrecheck(L10nRuntime::text(L10nKeys::CloudError::audioTooLarge,
                                                           {FormatUtils::fileSize(size), FormatUtils::fileSize(*renewed.maxSize)}));
    // Not guarded by a handler, so a second refusal ends the run instead of starting another
    // renewal.
    auto again = client->upload(audioPath, renewed, onProgress, m_token);
    auto secondUpload = CancellableAwait::run(std::move(again), m_token, client);
    co_await secondUpload;
}

// MARK: - Submission

QCoro::Task<CloudSubmitResult> CloudRecognitionRun::submitTask(QString apiKey, QString taskId)
{
    // Tries the submission at most twice and then asks for the task's status. An answer may be
    // lost although the request arrived, so the failure of a call does not prove that the task was
    // not submitted.
    const std::shared_ptr<CloudAPIClient> client = m_env.client;
    std::optional<CloudAPIError> first;
    try {
        auto submitting = client->submit(apiKey, taskId);
        auto firstSubmit = CancellableAwait::run(std::move(submitting), m_token, client);
        CloudSubmitResult result = co_await firstSubmit;
        co_return result;
    } catch (const CloudAPIError &e) {
        // An earlier submission got through, which is what the caller wants. No real answer is at
        // hand, so an assumed one is returned.
        if (e.kind == CloudAPIError::Kind::alreadySubmitted) {
            CloudSubmitResult assumed = CloudSubmitResult::assumedSubmitted(taskId);
            co_return assumed;
        }
        // An error that a repeat cannot cure leaves at once. Exceptions of other types, a cancel
        // among them, are not caught here at all.
        if (!e.isRetryable())
            throw;
        first = e;
    }
    // Whatever else goes wrong in the second attempt is dropped, as the status query below decides
    // and the first error is the one reported.
    try {
        auto again = client->submit(apiKey, taskId);
        auto secondSubmit = CancellableAwait::run(std::move(again), m_token, client);
        CloudSubmitResult result = co_await secondSubmit;
        co_return result;
    } catch (const CloudAPIError &e) {
        if (e.kind == CloudAPIError::Kind::alreadySubmitted) {
            CloudSubmitResult assumed = CloudSubmitResult::assumedSubmitted(taskId);
            co_return assumed;
        }
    } catch (...) {
    }
    // Stays empty when the query fails, and the first error is then thrown. That also happens
    // after a cancel during the second attempt or the query; run checks the token itself and still
    // treats it as cancelled.
    std::optional<CloudTaskSnapshot> snapshot;
    try {
        auto querying = client->task(apiKey, taskId);
        auto statusQuery = CancellableAwait::run(std::move(querying), m_token, client);
        snapshot = co_await statusQuery;
    } catch (...) {
    }
    // Only a task the server shows as taken for recognition counts as
    // submitted; one still waiting for its audio, or of a status we cannot
    // read, was not, and polling it would wait for nothing.
    if (!snapshot || CloudTaskStatusRules::isTerminal(snapshot->status) || !CloudTaskStatusRules::isFrozen(snapshot->status))
        throw *first;
    qCInfo(AppLog::cloud).noquote() << QStringLiteral("提交重试失败但任务存在，转入查询：taskId=%1").arg(taskId);
    CloudSubmitResult assumed = CloudSubmitResult::assumedSubmitted(taskId);
    co_return assumed;
}

// MARK: - Result

CloudAPIError CloudRecognitionRun::terminalError(const CloudTaskSnapshot &snapshot)
{
    using K = CloudAPIError::Kind;
    // The callers come here only when the status is not succeeded, so the first case is a guard.
    // The default covers a task that has not ended, which fetchSucceeded can meet because it does
    // not poll.
    switch (snapshot.status) {
    case CloudTaskStatus::succeeded: return CloudAPIError(CloudAPIError::localFailureCode, K::internalError, QStringLiteral("unexpected success"));
    case CloudTaskStatus::failed:
        if (const auto &e = snapshot.error)
            return CloudAPIError::taskLevel(e->code, e->message, e->stage, e->retriable, e->retryAfterMs);
        return CloudAPIError::taskLevel(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    case CloudTaskStatus::canceled: return CloudAPIError(0, K::taskCanceled);
    case CloudTaskStatus::expired: return CloudAPIError(41001, K::taskExpired);
    default: return CloudAPIError(CloudAPIError::localFailureCode, K::internalError, QStringLiteral("unexpected processing"));
    }
}

QCoro::Task<void> CloudRecognitionRun::finishResult(QString apiKey, QString taskId, CloudTaskSnapshot snapshot, QString videoPath)
{
    log(6, Status::running, L10nRuntime::text(Log::cloudDownloading), Stage::finalizing, 0.98);
    CloudResultFetcher fetcher(m_env.client, m_env.importer, m_token);
    auto fetching = fetcher.fetch(apiKey, taskId, snapshot, videoPath);
    const SubtitleDocument document = co_await fetching;
    // Cleared only once the document is there: if the fetch throws, this line is not reached and
    // the record is still available to the caller's error handling.
    m_env.tasks.clear(videoPath);
    if (document.recognition && document.recognition->silent)
        log(6, Status::done, L10nRuntime::text(Log::cloudSilent), Stage::succeeded, 1.0);
    log(6, Status::done, L10nRuntime::text(Log::saved), Stage::succeeded, 1.0);
    // The document is the last event; the caller finishes the channel after this returns.
    m_channel->yield(SubtitleEvent{document});
}

QCoro::Task<SubtitleDocument> CloudRecognitionRun::fetchSucceeded(std::shared_ptr<CloudAPIClient> client,
                                                                  RecognitionTaskRepository tasks,
                                                                  RecognitionImporter *importer, QString taskId,
                                                                  QString apiKey, QString videoPath)
{
    // Fetches a finished task's result outside a run: one status query, no polling and no events,
    // with errors thrown to the caller. The importer is a plain pointer and has to live until the
    // fetch is done.
    if (!client)
        throw CloudAPIError::notConfigured();
    auto querying = client->task(apiKey, taskId);
    const CloudTaskSnapshot snapshot = co_await querying;
    if (snapshot.status != CloudTaskStatus::succeeded)
        throw terminalError(snapshot);
    CloudResultFetcher fetcher(client, importer, CancellationToken());
    auto fetching = fetcher.fetch(apiKey, taskId, snapshot, videoPath);
    SubtitleDocument document = co_await fetching;
    // Reached only after a successful fetch, so a failed attempt can be repeated with the same
    // record.
    tasks.clear(videoPath);
    co_return document;
}

// Returns true when the cancel call gave a response, whatever codes it carries, since they are
// logged and not judged. A failed request is logged and gives false, so callers can go on with
// their cleanup.
QCoro::Task<bool> CloudRecognitionRun::bestEffortCancel(std::shared_ptr<CloudAPIClient> client, QString apiKey, QString taskId)
{
    try {
        auto cancelling = client->cancel(apiKey, taskId);
        const CloudCancelResponse response = co_await cancelling;
        // In the log, -1 marks a response without a result.
        const qint64 status = response.result ? IntCode::code(response.result->status) : -1;
        qCInfo(AppLog::cloud).noquote() << QStringLiteral("已请求取消云端任务：%1 http=%2 code=%3 status=%4")
                                               .arg(taskId)
                                               .arg(response.httpStatus)
                                               .arg(response.code)
                                               .arg(status);
        co_return true;
    } catch (...) {
        qCWarning(AppLog::cloud).noquote()
            << QStringLiteral("取消云端任务失败：taskId=%1 %2").arg(taskId, describe(std::current_exception()));
    }
    co_return false;
}

QString CloudRecognitionRun::retentionTimeText(const QString &iso)
{
    // Requires a "Z" or an offset, because Qt would read a time without one as local time. Text of
    // another form, such as "2026-01-05 08:00", is shown unchanged.
    static const QRegularExpression internetTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!internetTime.match(iso).hasMatch())
        return iso;
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // The pattern checks only digits and places, so a month 13 gets as far as this line and is
    // returned as it came.
    if (!moment.isValid())
        return iso;
    // At an offset of +08:00, "2026-01-05T08:00:00Z" is shown as 16:00 in the system's short
    // format.
    return QLocale::system().toString(moment.toLocalTime(), QLocale::ShortFormat);
}

// MARK: - Resumption

QCoro::Task<void> CloudRecognitionRun::resume(QString videoPath, QString apiKey)
{
    if (!m_env.client) {
        const CloudAPIError error = CloudAPIError::notConfigured();
        log(5, Status::error, error.errorDescription(), Stage::failed);
        end(std::make_exception_ptr(error));
        co_return;
    }
    const std::shared_ptr<CloudAPIClient> client = m_env.client;
    const std::optional<RecognitionTaskRecord> record = m_env.tasks.record(videoPath);
    // A record of another backend is treated like a missing one and is left in place.
    if (!record || record->backend != RecognitionBackend::cloud) {
        const CloudAPIError error(40401, CloudAPIError::Kind::taskNotFound);
        log(5, Status::error, error.errorDescription(), Stage::failed);
        end(std::make_exception_ptr(error));
        co_return;
    }
    const QString taskId = record->taskId;
    // Assumed until the server has answered; the poller's callback then corrects it from the
    // reported status.
    updateRun([&](RecognitionActiveRun &run) {
        run.taskId = taskId;
        run.cloudSubmitted = true;
    });
    // Reports the submission as done, with the same progress values as a fresh run, so the
    // displayed steps continue from where that run would be.
    log(4, Status::done, L10nRuntime::text(Log::cloudSubmitted), Stage::submitting, 0.35);
    log(5, Status::running, L10nRuntime::text(Log::waitingResult), Stage::queued, 0.36);

    std::exception_ptr failure;
    bool taskEnded = false;
    try {
        // One query before polling, to recognise a task that never got as far as recognition.
        auto querying = client->task(apiKey, taskId);
        auto firstQuery = CancellableAwait::run(std::move(querying), m_token, client);
        const CloudTaskSnapshot first = co_await firstQuery;
        // Polling such a task would wait for nothing, because resuming does not upload the audio.
        // It is cancelled on the server and reported as not found.
        if (first.stage == CloudStage::awaitingUpload || first.stage == CloudStage::uploaded) {
            qCInfo(AppLog::cloud).noquote() << QStringLiteral("续查发现未完成的上传，回收任务：taskId=%1").arg(taskId);
            auto cancelling = bestEffortCancel(client, apiKey, taskId);
            co_await cancelling;
            throw CloudAPIError(40401, CloudAPIError::Kind::taskNotFound);
        }
        CloudTaskPoller poller = makePoller();
        // There is no submission answer to start from, so the poller begins without a state.
        auto polling = poller.poll(apiKey, taskId, videoPath, std::nullopt);
        const CloudTaskSnapshot last = co_await polling;
        if (last.status != CloudTaskStatus::succeeded) {
            taskEnded = true;
            throw terminalError(last);
        }
        log(5, Status::done, L10nRuntime::text(Log::resultDone), Stage::finalizing, 0.98);
        // The retention time is shown only when the server gives one and does not mark the result
        // as expired.
        if (last.resultExpiresAt && !last.resultExpired)
            log(5, Status::running, L10nRuntime::text(Log::cloudResultRetained, {retentionTimeText(*last.resultExpiresAt)}),
                Stage::finalizing, 0.98);
        auto finishing = finishResult(apiKey, taskId, last, videoPath);
        co_await finishing;
        end();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    // As in run, a cancel takes precedence over the error that surfaced. The task ID is known from
    // the record, so there is always a task to cancel.
    if (m_token.isCancelled() || holds<CancellationError>(failure)) {
        if (!takeUiCancelled(taskId))
            startDetachedCancel(apiKey, taskId, videoPath);
        qCInfo(AppLog::cloud).noquote() << QStringLiteral("云端续查已取消：taskId=%1").arg(taskId);
        end(std::make_exception_ptr(CancellationError()));
        co_return;
    }
    const QString description = describe(failure);
    // Recognition succeeded and only reading the result failed, so the stream ends with an issue
    // and not an error.
    if (holds<RecognitionParseError>(failure)) {
        log(6, Status::error, description, Stage::succeeded);
        m_channel->yield(SubtitleEvent{RecognitionResultIssue{description, SubtitleService::rawFileName}});
        end();
        co_return;
    }
    // Cleared when the task has ended or the error is final. After a retryable failure, or one
    // that is no CloudAPIError, the record stays and resume can be called again.
    if (const auto cloud = cloudError(failure); taskEnded || (cloud && !cloud->isRetryable()))
        m_env.tasks.clear(videoPath);
    qCWarning(AppLog::cloud).noquote() << QStringLiteral("云端续查失败：%1").arg(description);
    log(6, Status::error, L10nRuntime::text(Log::cloudFailed, {description}), Stage::failed);
    end(failure);
}
