/*
 * Runs one speech recognition at a time for a video and reports it as a stream of log entries,
 * ending in a document or an error. recognize() claims the service, takes a generation number and
 * starts runRecognize() from the event loop; that coroutine hands the job to its back end and
 * gives the claim back when it ends. Cancelling frees the service at once, before the old run has
 * stopped, so the token and the generation number keep that run away from its successor's state.
 * Telling the server is a separate step, resolveCancel(), which works from a snapshot of the
 * cancelled run.
 */
#include "Services/Subtitle/SubtitleService.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellableAwait.h"
#include "Foundation/CancellationError.h"
#include "Foundation/ErrorTextExcerpt.h"
#include "Foundation/Iso8601WholeSeconds.h"
#include "Foundation/JsonInput.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/Subtitle/RecognitionCancelPlanner.h"
#include "Models/Subtitle/RecognitionRawEnvelope.h"
#include "Models/Subtitle/SubtitleDocumentNotSaved.h"
#include "Models/Subtitle/SubtitleLogEntry.h"
#include "Models/Video/VideoInfo.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Services/ProjectRepository.h"
#include "Services/Recognition/DoubaoASRClient.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Speech/AppleSpeechRecognitionPipeline.h"
#include "Services/Storage/AudioObjectStorage.h"
#include "Services/Storage/AudioObjectStorageFactory.h"
#include "Services/Storage/StorageError.h"
#include "Services/Storage/StorageSupport.h"
#include "Services/Subtitle/CloudRecognitionRun.h"
#include "Services/Subtitle/DoubaoRecognitionRun.h"
#include "Services/Subtitle/RecognitionErrorText.h"
#include "Services/Subtitle/RecognitionImporter.h"
#include "Services/Subtitle/SubtitleDocumentRepository.h"
#include "Services/Subtitle/SubtitleEventStream.h"
#include "Services/Video/VideoService.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

namespace Log = L10nKeys::SubtitleLog;

using RecognitionErrorText::describe;

// Turns a status into a number for an error message. Text that is not a plain decimal, or does not
// fit 64 bits, gives -1: "45000001" gives 45000001, while "45x", an empty status and a 20-digit
// number give -1.
qint64 statusAsInteger(const QString &status)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 value = decimal.match(status).hasMatch() ? status.toLongLong(&ok, 10) : -1;
    return ok ? value : -1;
}

// The default for m_sleep. The wait goes through CancellableAwait with the run's token, so a
// cancelled run need not sit out its whole interval.
QCoro::Task<void> timerSleep(std::chrono::milliseconds duration, CancellationToken token)
{
    auto sleeping = QCoro::sleepFor(duration);
    co_await CancellableAwait::run(std::move(sleeping), token);
}

// An answer that is not JSON, or JSON beyond what our reader takes, is kept as
// its text, so it is on disk for a later reader; the parser reports it as an
// answer it cannot read.
void keepBodyAsText(RecognitionRawEnvelope &envelope, const QByteArray &body)
{
    // Format and body change together: makeDirectRawData() looks at the format afterwards to
    // decide whether the nesting depth still matters.
    envelope.raw.format = RecognitionRawEnvelope::textBodyFormat;
    envelope.raw.body = SubtitleJSONValue::string(QString::fromUtf8(body));
}

} // namespace

// ffmpegRunner must be set, because it is dereferenced here. The class must also declare
// m_collaborators before m_audioExporter: members are initialised in declaration order, and the
// exporter reads the collaborators already moved into the member, not the emptied parameter.
SubtitleService::SubtitleService(Collaborators collaborators, Options options, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators)), m_audioExporter(*m_collaborators.ffmpegRunner),
      m_makeStorage(std::move(options.makeStorage)), m_sleep(std::move(options.sleep)),
      m_monotonicMs(std::move(options.monotonicMs)), m_randomUnit(std::move(options.randomUnit)),
      m_cloudPollLimits(options.cloudPollLimits)
{
    // Each function the options leave empty gets its working default here, so the rest of the
    // class calls them without checking.
    if (!m_makeStorage)
        m_makeStorage = [](const StorageSettings &settings) { return AudioObjectStorageFactory::make(settings); };
    if (!m_sleep)
        m_sleep = timerSleep;
    if (!m_monotonicMs) {
        // The timer is shared, so every copy of the function, such as the one cloudEnvironment()
        // hands out, measures from the same starting point.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        m_monotonicMs = [clock] { return clock->elapsed(); };
    }
    // The values lie from 0 up to, but not including, 1; a replacement passed in the options
    // should keep to that range.
    if (!m_randomUnit)
        m_randomUnit = [] { return QRandomGenerator::system()->generateDouble(); };
}

SubtitleService::~SubtitleService()
{
    // A run may still be suspended in a wait when the service goes. Cancelling its token tells it
    // to stop; the run itself must check that the service still exists before it uses it again.
    if (m_activeRecognizeTask)
        m_activeRecognizeTask->cancel();
}

// MARK: - Occupancy

SubtitleEventStream SubtitleService::recognize(const SubtitleRecognitionRequest &request)
{
    // Refused by exception before anything changes, so a second request leaves the current run and
    // its stream as they were.
    if (m_isRecognizeOccupied)
        throw KadrelError::subtitleRecognizeBusy();
    setOccupied(true);
    // This number is the run's claim on the service. Only the holder of the latest one may release
    // the occupancy.
    const qint64 generation = ++m_recognizeGeneration;
    m_activeRun.reset();

    auto channel = std::make_shared<SubtitleEventChannel>();
    CancellationToken token;
    m_activeRecognizeTask = token;
    // The end of the channel cancels the run as well. The lambda is mutable because it cancels its
    // own copy of the token, which stands for the same cancellation as the copy in
    // m_activeRecognizeTask.
    channel->setOnTermination([token]() mutable { token.cancel(); });

    // The run starts once the caller holds its stream, from the event loop.
    QTimer::singleShot(0, this, [this, request, generation, channel, token] {
        // The returned task is dropped on purpose: a QCoro task starts at once and its coroutine
        // keeps running without the task object. With the service as the timer's context, nothing
        // starts if the service is destroyed first.
        auto run = runRecognize(request, generation, channel, token);
    });
    return SubtitleEventStream(channel);
}

// The parameters are taken by value because the coroutine outlives the lambda that starts it. The
// job pointers below point into this copy of the request, so they stay valid across every wait.
QCoro::Task<void> SubtitleService::runRecognize(SubtitleRecognitionRequest request, qint64 generation,
                                                std::shared_ptr<SubtitleEventChannel> channel, CancellationToken token)
{
    QPointer<SubtitleService> self(this);
    if (const auto *job = std::get_if<SubtitleRecognitionRequest::Doubao>(&request.job)) {
        DoubaoRecognitionRun run(this, channel, token);
        auto running = run.run(job->videoPath, job->apiKey, job->storage, job->audioQuality);
        co_await running;
    } else if (const auto *resume = std::get_if<SubtitleRecognitionRequest::DoubaoResume>(&request.job)) {
        DoubaoRecognitionRun run(this, channel, token);
        auto running = run.resume(resume->videoPath, resume->apiKey, resume->storage);
        co_await running;
    } else if (const auto *cloud = std::get_if<SubtitleRecognitionRequest::Cloud>(&request.job)) {
        // Recorded before the run starts, so a cancel at any later moment finds the key and the
        // video. There is no task id yet; a cancel that comes before one is recorded is settled
        // locally by resolveCancel().
        setActiveRun(ActiveRun{RecognitionBackend::cloud, cloud->apiKey, cloud->videoPath}, token);
        CloudRecognitionRun run(cloudEnvironment(), channel, token);
        auto running = run.run(cloud->videoPath, cloud->apiKey, cloud->audioQuality);
        co_await running;
    } else if (const auto *cloudResume = std::get_if<SubtitleRecognitionRequest::CloudResume>(&request.job)) {
        setActiveRun(ActiveRun{RecognitionBackend::cloud, cloudResume->apiKey, cloudResume->videoPath}, token);
        CloudRecognitionRun run(cloudEnvironment(), channel, token);
        auto running = run.resume(cloudResume->videoPath, cloudResume->apiKey);
        co_await running;
    } else if (const auto *speech = std::get_if<SubtitleRecognitionRequest::AppleSpeech>(&request.job)) {
        auto run = runAppleSpeech(speech->videoPath, speech->languageIdentifier, channel, token);
        co_await run;
    }
    // A run always ends its own stream; this only guards against a path that forgot.
    channel->finish();
    // The service may have been destroyed while the run waited; the stream is finished either way,
    // but the occupancy can only be released on a living service.
    if (self)
        releaseOccupancy(generation);
}

// A run whose token is cancelled has been let go: it must not write over the
// record of a run accepted after it.
void SubtitleService::setActiveRun(ActiveRun run, const CancellationToken &token)
{
    if (!token.isCancelled())
        m_activeRun = std::move(run);
}

// Each call must match one earlier increment of m_cloudCancelsInFlight. Only the call that brings
// the count to exactly zero signals, and that signal is what awaitCloudCancels() waits for.
void SubtitleService::cloudCancelEnded()
{
    if (--m_cloudCancelsInFlight == 0)
        Q_EMIT cloudCancelsSettled();
}

// Called when a run ends, however late. Example: run 1 is cancelled, which raises the generation
// to 2, and the next run takes 3; when run 1 finally ends, 1 differs from 3 and the new run's
// state is left alone.
void SubtitleService::releaseOccupancy(qint64 generation)
{
    if (generation != m_recognizeGeneration)
        return;
    // The records are cleared before the occupancy changes, because a slot connected directly to
    // busyChanged may call recognize() at once; clearing afterwards would erase the new run's
    // token.
    m_activeRecognizeTask.reset();
    m_activeRun.reset();
    setOccupied(false);
}

// Signals only real changes, so releasing an idle service is silent. The flag is written before
// the signal, so slots that ask the service see the new state.
void SubtitleService::setOccupied(bool occupied)
{
    if (m_isRecognizeOccupied == occupied)
        return;
    m_isRecognizeOccupied = occupied;
    Q_EMIT busyChanged(occupied);
}

// Collects what a cloud run needs from the service. The sleep, clock, random source and limits are
// the service's own, so whatever the options replaced applies to cloud runs too.
CloudRunEnvironment SubtitleService::cloudEnvironment()
{
    CloudRunEnvironment environment;
    environment.service = this;
    environment.client = m_collaborators.cloudClient;
    environment.tasks = m_collaborators.tasks;
    environment.importer = m_collaborators.importer;
    environment.sleep = m_sleep;
    environment.monotonicMs = m_monotonicMs;
    environment.randomUnit = m_randomUnit;
    environment.limits = m_cloudPollLimits;
    return environment;
}

// MARK: - Cancellation

std::optional<PendingRecognitionCancelRun> SubtitleService::cancelActiveRecognitionNow()
{
    // Copied first, because the member is cleared below while the caller still needs its contents.
    const std::optional<ActiveRun> run = m_activeRun;
    if (run && run->taskId)
        m_uiCancelledTaskIds.insert(*run->taskId);
    if (m_activeRecognizeTask) {
        // The member is emptied before the token is cancelled, so code that reacts to the cancel
        // straight away no longer finds this run registered as the active one.
        CancellationToken token = *m_activeRecognizeTask;
        m_activeRecognizeTask.reset();
        token.cancel();
    }
    // Makes the cancelled run's generation stale, so its later releaseOccupancy() does nothing,
    // even if no new run has started by then.
    ++m_recognizeGeneration;
    m_activeRun.reset();
    setOccupied(false);
    // Without a record there is nothing to settle: either nothing was running, or the run was
    // cancelled before it got as far as recording itself.
    if (!run)
        return std::nullopt;
    return PendingRecognitionCancelRun{run->backend, run->apiKey, run->taskId, run->videoPath, run->tier, run->frozenPoints};
}

// Settles a run that cancelActiveRecognitionNow() has already let go, and reports the outcome. A
// failed request is logged rather than thrown, and leaves the response empty. After the wait only
// locals are used, which is why the client and the task repository are copied first.
QCoro::Task<std::optional<RecognitionCancelResult>> SubtitleService::resolveCancel(PendingRecognitionCancelRun pending)
{
    const std::shared_ptr<CloudAPIClient> client = m_collaborators.cloudClient;
    // Without a cloud back end, a task id and a client there is no server task to cancel, so the
    // result comes from the back end alone.
    if (pending.backend != RecognitionBackend::cloud || !pending.taskId || !client) {
        std::optional<RecognitionCancelResult> local = RecognitionCancelPlanner::localResult(pending.backend);
        co_return local;
    }
    const RecognitionTaskRepository tasks = m_collaborators.tasks;
    std::optional<CloudCancelResponse> response;
    try {
        auto cancelling = client->cancel(pending.apiKey, *pending.taskId);
        response = co_await cancelling;
    } catch (...) {
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("取消云端任务失败：taskId=%1 %2")
                                                  .arg(*pending.taskId, describe(std::current_exception()));
    }
    if (!response) {
        // The task may still run: its record stays, so the next start can settle it.
        std::optional<RecognitionCancelResult> unknown = RecognitionCancelPlanner::result(CloudCancelResponse{}, pending.tier, pending.frozenPoints);
        co_return unknown;
    }
    // The server has the cancel: the record of this task (not of a later run) can go.
    if (const auto record = tasks.record(pending.videoPath); record && record->taskId == *pending.taskId)
        tasks.clear(pending.videoPath);
    std::optional<RecognitionCancelResult> settled = RecognitionCancelPlanner::result(*response, pending.tier, pending.frozenPoints);
    co_return settled;
}

// Waits until no cloud cancel is in flight, but at most for the given bound; returns at once when
// there is none. The count is read again afterwards, so the answer is true only if the cancels
// really settled, and false after a timeout.
QCoro::Task<bool> SubtitleService::awaitCloudCancels(std::chrono::milliseconds bound)
{
    if (m_cloudCancelsInFlight > 0) {
        auto settling = qCoro(this, &SubtitleService::cloudCancelsSettled, bound);
        co_await settling;
    }
    const bool settled = m_cloudCancelsInFlight == 0;
    co_return settled;
}

// Works outside the occupancy: it has no stream, token or generation, and a failure reaches the
// caller as an exception.
QCoro::Task<SubtitleDocument> SubtitleService::fetchSucceededCloudResult(QString taskId, QString apiKey, QString videoPath)
{
    auto fetching = CloudRecognitionRun::fetchSucceeded(m_collaborators.cloudClient, m_collaborators.tasks,
                                                        m_collaborators.importer, taskId, apiKey, videoPath);
    SubtitleDocument document = co_await fetching;
    co_return document;
}

// MARK: - Files

std::optional<RecognitionTaskRecord> SubtitleService::pendingRecognitionTask(const QString &videoPath) const
{
    return m_collaborators.tasks.record(videoPath);
}

void SubtitleService::clearPendingTask(const QString &videoPath) const { m_collaborators.tasks.clear(videoPath); }

std::optional<SubtitleDocument> SubtitleService::loadDocument(const QString &videoPath) const
{
    return m_collaborators.documents->load(videoPath);
}

bool SubtitleService::fileExists(const QString &videoPath) const { return m_collaborators.documents->fileExists(videoPath); }

// MARK: - Audio

QString SubtitleService::recognitionAudioPath(const QString &videoPath)
{
    // Only the last suffix is dropped: a video named "talk.part1.mp4" gives
    // "talk.part1-subtitle.mp3" in its data directory.
    return ProjectRepository::dataDirectory(videoPath) + QLatin1Char('/') + QFileInfo(videoPath).completeBaseName()
           + QStringLiteral("-subtitle.mp3");
}

// The output path depends on the video alone, so a repeated export for the same video aims at the
// same file.
QCoro::Task<QString> SubtitleService::extractAudio(QString videoPath, int bitrateKbps, CancellationToken token)
{
    const QString output = recognitionAudioPath(videoPath);
    auto exporting = m_audioExporter.exportAudio(videoPath, output, SubtitleAudioExporter::ExportMode::mp3(bitrateKbps), token);
    co_await exporting;
    co_return output;
}

// MARK: - Doubao polling

QCoro::Task<ASRQueryResult> SubtitleService::pollASRResult(QString requestID, QString apiKey, double audioDurationSeconds,
                                                           QString videoPath, std::shared_ptr<SubtitleEventChannel> channel,
                                                           int totalSteps, CancellationToken token)
{
    namespace R = L10nKeys::Reason;
    // The service may be destroyed while this waits: nothing of it is used after that.
    const QPointer<SubtitleService> self(this);
    // The loop has no condition of its own: it is left by a usable answer, a cancel, a failure
    // status, an error from the query or the query limit further down.
    for (int attempt = 0;; ++attempt) {
        token.throwIfCancelled();
        auto querying = m_collaborators.asrClient->query(requestID, apiKey);
        ASRQueryResult answer = co_await CancellableAwait::run(std::move(querying), token, m_collaborators.asrClient);
        if (!self)
            throw CancellationError();
        // The interval is in whole seconds and is worked out anew for each attempt from the
        // audio's length and the attempt's number.
        const qint64 wait = DoubaoASRClient::calculatePollInterval(audioDurationSeconds, attempt);
        const QString &status = answer.statusCode;
        if (status == QLatin1String(DoubaoASRClient::successStatus)) {
            // Either the parsed response or the raw body is enough. A success that carries neither
            // is an error, since there would be nothing to make subtitles from.
            if (answer.response || answer.rawData)
                co_return answer;
            throw KadrelError::asrPollFailed(L10nRuntime::text(R::asrEmptyBody));
        }
        // These two statuses mean the task is not finished; they are the only ones that lead to
        // another query.
        if (status == QLatin1String("20000001") || status == QLatin1String("20000002")) {
            m_collaborators.tasks.touch(videoPath, 2);
            emitLog(*channel, 5, totalSteps, SubtitleLogStatus::running,
                    L10nRuntime::text(Log::processingStatus, {ErrorTextExcerpt::of(answer.message), attempt + 1, wait}));
            auto sleeping = m_sleep(std::chrono::seconds(wait), token);
            co_await sleeping;
            if (!self)
                throw CancellationError();
            // Attempts count from 0, so a limit of 3 would allow attempts 0, 1 and 2. The limit is
            // checked only after an unfinished answer, so a result that arrives on the last query
            // still counts.
            if (attempt == maxPollQueries - 1)
                throw KadrelError::asrPollFailed(L10nRuntime::text(R::asrTimeout, {requestID}));
            continue;
        }
        // Silent audio is a result, not a failure. The caller has to look at the status, because
        // the answer need not carry a body; makeDirectRawData() allows for that.
        if (status == QLatin1String(DoubaoASRClient::silentStatus))
            co_return answer;
        throw KadrelError::asrPollFailed(
            L10nRuntime::text(R::asrTaskFailed, {requestID, statusAsInteger(status), ErrorTextExcerpt::of(answer.message)}));
    }
}

// MARK: - On-device run

QCoro::Task<void> SubtitleService::runAppleSpeech(QString videoPath, std::optional<QString> languageIdentifier,
                                                  std::shared_ptr<SubtitleEventChannel> channel, CancellationToken token)
{
    // Goes through four steps: export the audio, prepare the language, transcribe, save. Errors
    // inside a step do not leave the coroutine as exceptions; they are logged under that step's
    // number and end the stream.
    constexpr int steps = 4;
    SubtitleEventChannel &out = *channel;
    // An on-device run has no key and no server task, so cancelling it is settled without the
    // network.
    setActiveRun(ActiveRun{RecognitionBackend::appleSpeech, QString(), videoPath}, token);
    // The message is logged before the stream is finished, so that it still reaches the reader.
    // Each use must be followed by co_return, or the run would go on with a finished stream.
    auto fail = [&](int step, const QString &message, std::exception_ptr error) {
        emitLog(out, step, steps, SubtitleLogStatus::error, message);
        out.finish(std::move(error));
    };
    // Rounds to the nearest whole percent: 0.426 becomes 43.
    const auto percent = [](double fraction) { return qint64(std::llround(fraction * 100.0)); };
    // A copy of the shared pointer keeps the pipeline alive through the waits even if the service
    // is destroyed meanwhile.
    const std::shared_ptr<AppleSpeechRecognitionPipeline> pipeline = m_collaborators.speechPipeline;
    // The service may be destroyed while the run waits: nothing of it is used after that.
    const QPointer<SubtitleService> self(this);
    // Throws rather than returns, so that a vanished service takes the same path through the catch
    // blocks as any other failure of the step.
    const auto throwIfServiceGone = [&self] {
        if (!self)
            throw CancellationError();
    };

    emitLog(out, 1, steps, SubtitleLogStatus::running, L10nRuntime::text(Log::audioExtracting));
    QString audioPath;
    try {
        auto extracting = extractAudio(videoPath, 32, token);
        audioPath = co_await extracting;
    } catch (...) {
        const auto error = std::current_exception();
        fail(1, L10nRuntime::text(Log::audioExtractFailed, {describe(error)}), error);
        co_return;
    }
    emitLog(out, 1, steps, SubtitleLogStatus::done, L10nRuntime::text(Log::audioExtractDone));

    emitLog(out, 2, steps, SubtitleLogStatus::running, L10nRuntime::text(Log::speechPreparing));
    // The pipeline can be absent. The error is built as a value and wrapped, not thrown, since
    // fail() takes an exception pointer.
    if (!pipeline) {
        const KadrelError error = KadrelError::speechResourceUnavailable(L10nRuntime::text(L10nKeys::Recognition::statusUnavailable));
        fail(2, L10nRuntime::text(Log::speechPrepareFailed, {error.message()}), std::make_exception_ptr(error));
        co_return;
    }
    const std::optional<QString> locale = pipeline->support().resolveLocale(languageIdentifier);
    if (!locale) {
        // Names the language in the error: the one asked for, or, when that is missing or blank,
        // the first preferred language, or "unknown" when that list is empty too.
        QString label = languageIdentifier.value_or(QString()).trimmed();
        if (label.isEmpty())
            label = pipeline->support().preferredLanguages().value(0, QStringLiteral("unknown"));
        const KadrelError error = KadrelError::speechLanguageUnsupported(label);
        fail(2, error.message(), std::make_exception_ptr(error));
        co_return;
    }
    // The callback holds the channel itself rather than the local reference, so the channel lives
    // as long as the callback does.
    const auto onDownload = [this, channel, percent](double fraction) {
        emitLog(*channel, 2, steps, SubtitleLogStatus::running, L10nRuntime::text(Log::speechDownloading, {percent(fraction)}));
    };
    const auto onStage = [this, channel](const QString &text) { emitLog(*channel, 2, steps, SubtitleLogStatus::running, text); };
    try {
        // Authorization comes first, so no language assets are fetched for a user who refuses it.
        // Both calls share one catch, and so one message.
        auto authorizing = pipeline->ensureAuthorization();
        co_await authorizing;
        auto installing = pipeline->ensureAssets(*locale, onDownload, onStage, token);
        co_await installing;
    } catch (...) {
        const auto error = std::current_exception();
        fail(2, L10nRuntime::text(Log::speechPrepareFailed, {describe(error)}), error);
        co_return;
    }
    emitLog(out, 2, steps, SubtitleLogStatus::done, L10nRuntime::text(Log::speechReady, {*locale}));

    emitLog(out, 3, steps, SubtitleLogStatus::running, L10nRuntime::text(Log::localRecognizing));
    double duration = 0;
    try {
        // The waits above may have outlasted the service, and the next line reads one of its
        // members. Checking inside the try turns that case into an ordinary failure of step 3.
        throwIfServiceGone();
        auto probing = m_collaborators.videoService->videoInfo(videoPath, token);
        duration = (co_await probing).duration;
    } catch (...) {
        const auto error = std::current_exception();
        fail(3, L10nRuntime::text(Log::fetchDurationFailed, {describe(error)}), error);
        co_return;
    }
    const auto onProgress = [this, channel, percent](double fraction) {
        emitLog(*channel, 3, steps, SubtitleLogStatus::running, L10nRuntime::text(Log::localProgress, {percent(fraction)}));
    };
    SubtitleDocument document;
    try {
        auto transcribing = pipeline->transcribe(audioPath, videoPath, duration, *locale, onProgress, token);
        document = co_await transcribing;
    } catch (...) {
        const auto error = std::current_exception();
        fail(3, L10nRuntime::text(Log::localFailed, {describe(error)}), error);
        co_return;
    }
    emitLog(out, 3, steps, SubtitleLogStatus::done, L10nRuntime::text(Log::localDone, {qint64(document.cues.size())}));

    emitLog(out, 4, steps, SubtitleLogStatus::running, L10nRuntime::text(Log::saving));
    try {
        // The last point at which a cancel keeps the subtitles on disk unchanged. There is no wait
        // between this check and the save, so nothing else from the event loop can come in
        // between.
        token.throwIfCancelled();
        throwIfServiceGone();
    } catch (...) {
        const auto error = std::current_exception();
        fail(4, L10nRuntime::text(Log::saveFailed, {describe(error)}), error);
        co_return;
    }
    try {
        // Has a try of its own because its failure must carry the finished document, whereas the
        // check above fails without one.
        m_collaborators.documents->save(document, videoPath);
    } catch (...) {
        // The document goes with the failure, to be kept until it can be written.
        const QString reason = describe(std::current_exception());
        fail(4, L10nRuntime::text(Log::saveFailed, {reason}),
             std::make_exception_ptr(SubtitleDocumentNotSaved(document, videoPath, reason)));
        co_return;
    }
    emitLog(out, 4, steps, SubtitleLogStatus::done, L10nRuntime::text(Log::saved));
    // The document is sent only after it has been saved, and before the stream is finished, so a
    // reader that receives it can count on the file being there.
    out.yield(SubtitleEvent{document});
    out.finish();
}

// MARK: - What every back end checks and writes alike

void SubtitleService::emitLog(SubtitleEventChannel &channel, int step, int totalSteps, SubtitleLogStatus status,
                              const QString &message)
{
    SubtitleLogEntry entry;
    entry.step = step;
    entry.totalSteps = totalSteps;
    entry.status = status;
    entry.message = message;
    // Stamped when the entry is emitted, in UTC, so entries compare correctly across a change of
    // time zone.
    entry.timestamp = QDateTime::currentDateTimeUtc();
    channel.yield(SubtitleEvent{entry});
}

AudioValidation::Issue SubtitleService::validateAudio(const QString &audioPath, double durationSeconds)
{
    // The units differ: the measured duration is passed in seconds, the limit in milliseconds.
    return AudioValidation::validateForUpload(audioPath, durationSeconds, maxAudioDurationMs, maxAudioBytes);
}

// No message means the audio may be uploaded. Missing, empty and oversized files share the message
// about size.
std::optional<QString> SubtitleService::audioValidationMessage(AudioValidation::Issue issue)
{
    namespace R = L10nKeys::Recognition;
    switch (issue) {
    case AudioValidation::Issue::valid: return std::nullopt;
    case AudioValidation::Issue::invalidFormat: return L10nRuntime::text(R::audioInvalidFormat);
    case AudioValidation::Issue::tooLong: return L10nRuntime::text(R::audioInvalidDuration);
    case AudioValidation::Issue::missingFile:
    case AudioValidation::Issue::emptyFile:
    case AudioValidation::Issue::tooLarge: return L10nRuntime::text(R::audioInvalidSize);
    }
    return std::nullopt;
}

// A missing path, a directory and an empty file all give 0, so callers cannot tell them apart by
// this value.
qint64 SubtitleService::fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : 0;
}

// The key is built from the first 16 hex digits of the path's hash, so the path itself does not
// show in it. The same path string always gives the same key, so a repeated upload goes to the
// same object; another spelling of the path gives another key.
QString SubtitleService::audioObjectKey(const QString &videoPath)
{
    return QStringLiteral("audios/") + StorageSupport::sha256Hex(videoPath).left(16) + QStringLiteral(".mp3");
}

// Wraps a directly received answer in the envelope that raw results are stored in. The request id
// serves as the task id as well, and the time is passed in, so equal input gives equal bytes.
QByteArray SubtitleService::makeDirectRawData(const ASRQueryResult &result, const QString &requestID, const QDateTime &now)
{
    RecognitionRawEnvelope envelope;
    envelope.schema = RecognitionRawEnvelope::currentSchema;
    envelope.provider.id = RecognitionRawEnvelope::seedASRProvider;
    envelope.provider.model = QStringLiteral("volc.seedasr.auc");
    envelope.provider.apiVersion = QStringLiteral("v3");
    envelope.provider.responseSchema = RecognitionRawEnvelope::seedASRResponseSchema;
    envelope.capturedBy = QStringLiteral("app");
    envelope.capturedAt = Iso8601WholeSeconds::format(now);
    envelope.taskId = requestID;
    envelope.requestId = requestID;
    envelope.raw.format = QStringLiteral("json");
    // A silent answer keeps the envelope's default body. For any other status the body is
    // required, and its absence is an error rather than an empty envelope.
    if (result.statusCode != QLatin1String(DoubaoASRClient::silentStatus)) {
        if (!result.rawData)
            throw RecognitionParseError::malformedBody(QStringLiteral("缺少上游响应体"));
        try {
            envelope.raw.body = SubtitleJSONValue::fromJson(JsonInput::parse(*result.rawData));
        } catch (const nlohmann::json::exception &) {
            keepBodyAsText(envelope, *result.rawData);
        }
    }
    envelope.upstream = {QStringLiteral("http"), 200, result.statusCode, result.message};
    QByteArray bytes = envelope.encoded();
    // The envelope nests the body two levels down: a body just within the
    // limit would make an envelope no reader takes.
    if (envelope.raw.format == RecognitionRawEnvelope::jsonBodyFormat && !JsonInput::withinDepth(bytes)) {
        // Only a body parsed from rawData can nest this deeply, so rawData is set here. As text
        // the body is a single string that adds no levels, so the envelope encoded again stays
        // within the limit.
        keepBodyAsText(envelope, *result.rawData);
        bytes = envelope.encoded();
    }
    return bytes;
}
