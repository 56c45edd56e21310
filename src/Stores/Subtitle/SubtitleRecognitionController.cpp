/*
 * Takes one subtitle recognition from its start checks to its end and publishes its progress as
 * fields with change signals. A new run passes the configuration checks, and for the cloud a
 * stored cost preview that must be confirmed, before startRecognition and startNow open an event
 * stream. The coroutine consume applies the events until the stream ends or throws, and finishRun
 * then settles the state. A cancel, a close, a reset or a new start instead marks the shared Run
 * as stopped and raises the generation, so that code resuming late leaves the state alone. The
 * coroutines copy m_alive before they suspend, because the controller can be destroyed while they
 * wait.
 */
#include "Stores/Subtitle/SubtitleRecognitionController.h"

#include "Foundation/AppLog.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nKeys/Message.h"
#include "Models/Subtitle/SubtitleDocumentNotSaved.h"
#include "Services/Cloud/CloudAPIError.h"
#include "Services/Subtitle/RecognitionErrorText.h"
#include "Stores/BatchActivity.h"
#include "Stores/Cloud/CloudAccountStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Subtitle/SubtitleRecognitionGate.h"
#include "Stores/Subtitle/SubtitleRecognitionRunner.h"
#include "Stores/Subtitle/SubtitleStore.h"

#include <QUuid>

#include <cmath>

namespace {

using Planner = RecognitionCancelPlanner::ConfirmKind;
using Trigger = RecognitionCancelPlanner::Trigger;

// Fixed, untranslated names for the log line in resumeTask; a value outside the enum gives a null
// string.
QString backendName(RecognitionBackend backend)
{
    switch (backend) {
    case RecognitionBackend::cloud: return QStringLiteral("cloud");
    case RecognitionBackend::doubao: return QStringLiteral("doubao");
    case RecognitionBackend::appleSpeech: return QStringLiteral("appleSpeech");
    }
    return QString();
}

// What cancelling costs and whether points are held, at a cloud state.
RecognitionSession withCloudState(RecognitionSession session, const SubtitleCloudState &state)
{
    session.tier = state.cancelBillingTier();
    // A state without a figure keeps the amount of an earlier one, so the cancel question can
    // still name the points held.
    if (state.frozenPoints)
        session.frozenPoints = state.frozenPoints;
    // cancelState copies this flag into what the cancel planner judges, so it has to follow each
    // cloud state.
    session.cloudSubmitted = state.isFrozen();
    session.status = state.status;
    return session;
}

} // namespace

SubtitleRecognitionController::SubtitleRecognitionController(SubtitleStore &store, QObject *parent)
    : QObject(parent), m_store(store)
{
}

// The flag is cleared before anything else: a coroutine that resumes from here on sees false and
// returns without reading members of a destroyed controller.
SubtitleRecognitionController::~SubtitleRecognitionController()
{
    *m_alive = false;
    // The connection has the config store as its context object, so Qt does not cut it when this
    // controller goes; its lambda would then call through a dangling `this`.
    QObject::disconnect(m_storedKeyConnection);
    // Ending the consumption ends the service's run; the store goes away with us.
    stopReading();
}

// May be called again: the links are replaced and the old key connection is cut first, so one
// signal never triggers two refreshes. Attaching the same account store again skips the first
// refresh.
void SubtitleRecognitionController::attach(SubtitleRecognitionRunner *runner, CloudAccountStore *cloudAccount,
                                           BatchActivity *batch)
{
    m_runner = runner;
    // Has to be worked out before the next assignment overwrites the old pointer.
    const bool newAccountStore = cloudAccount && cloudAccount != m_cloudAccount;
    m_cloudAccount = cloudAccount;
    m_batch.reset(batch);
    // Cut before the early return, so that attaching without an account store also ends the
    // refreshes for the old one.
    QObject::disconnect(m_storedKeyConnection);
    if (!cloudAccount)
        return;
    // Without this first refresh the price list and the account stay empty
    // until Settings opens: the readiness check could not see a blocked
    // account or maintenance, and the length check would use the fallback
    // limit, so such a refusal would come only after the upload.
    if (newAccountStore)
        refreshCloudAccountIfNeeded();
    // If the stored key is still unread at this point, the refresh above ran without it; this
    // signal repeats the refresh once the key is there.
    if (ConfigStore *config = m_store.configStore())
        m_storedKeyConnection = QObject::connect(config, &ConfigStore::storedCloudKeyLoaded, config,
                                                 [this] { refreshCloudAccountIfNeeded(); });
}

// Replaces the batch link alone; runner, account store and key connection stay as attach left
// them.
void SubtitleRecognitionController::attachBatch(BatchActivity *batch) { m_batch.reset(batch); }

void SubtitleRecognitionController::refreshCloudAccountIfNeeded()
{
    if (!m_cloudAccount)
        return;
    // Without a config store the key is empty, and the refresh is still asked for.
    const QString key = m_store.configStore() ? m_store.configStore()->cloud().normalizedAPIKey() : QString();
    // Nothing waits for it; its failures stay in the account store.
    QCoro::Task<void> refreshing = m_cloudAccount->refreshIfNeeded(key);
    // A QCoro task starts at once and carries on after its Task object is gone, so dropping it
    // here does not cancel the refresh.
    Q_UNUSED(refreshing);
}

// --- Start -------------------------------------------------------------------------

void SubtitleRecognitionController::reportStartFailure(const QString &message)
{
    // A refusal before any run is shown in the log window too. The result is set first, so the
    // window already has its text when it opens.
    setRecognizeResult(SubtitleRecognizeResult::failed(message));
    setLogDialogVisible(true);
}

// The checks go from the open video to the credentials of the configured back end, and the first
// one that fails is reported. Without playback or a config store nothing happens and nothing is
// reported.
void SubtitleRecognitionController::recognizeSubtitles()
{
    ConfigStore *config = m_store.configStore();
    if (!m_store.playback() || !config)
        return;
    if (m_store.openVideoPath().isEmpty()) {
        reportStartFailure(L10n::text(L10nKeys::Message::needVideo));
        return;
    }
    const RecognitionBackend backend = config->recognition().backend;
    switch (backend) {
    case RecognitionBackend::cloud:
        if (config->cloud().normalizedAPIKey().isEmpty()) {
            reportStartFailure(L10n::text(L10nKeys::Cloud::gateMissingAPIKey));
            return;
        }
        // A stored preview waits for the user; a refused one is already reported.
        prepareCloudPreflight();
        // A new cloud run does not start here: confirmCloudPreflight calls startRecognition once
        // the user agrees to the preview.
        return;
    case RecognitionBackend::doubao:
        if (!config->isAPIConfigured()) {
            reportStartFailure(L10n::text(L10nKeys::Message::needAPIKey));
            return;
        }
        if (!config->isStorageConfigured()) {
            reportStartFailure(L10n::text(L10nKeys::Message::needStorage));
            return;
        }
        break;
    case RecognitionBackend::appleSpeech: break;
    }
    startRecognition(backend, std::nullopt);
}

// Returns true once a preview is stored. A video over the limit is reported and gives false;
// missing playback or config gives false silently.
bool SubtitleRecognitionController::prepareCloudPreflight()
{
    const CutPointPlayback *player = m_store.playback();
    const ConfigStore *config = m_store.configStore();
    if (!player || !config)
        return false;
    const double seconds = player->duration();
    // Seconds become whole milliseconds, so 90.5 s gives 90500. A NaN or infinite duration counts
    // as 0, because converting it to an integer would have no defined value.
    const qint64 durationMs = std::isfinite(seconds) ? qint64(std::llround(seconds * 1000.0)) : 0;
    const std::optional<CloudPricing> pricing = m_cloudAccount ? m_cloudAccount->pricing() : std::nullopt;
    // Without a price list `pricing` is empty and the fallback limit applies. The comparison is
    // strict: a video exactly as long as the limit passes.
    const qint64 limitMs = CloudPricing::maxDurationMs(pricing);
    if (durationMs > limitMs) {
        reportStartFailure(L10n::text(L10nKeys::CloudError::durationTooLong,
                                      {TimeUtils::formatDurationColon(seconds),
                                       TimeUtils::formatDurationColon(double(limitMs) / 1000.0)}));
        return false;
    }
    CloudPreflightContext context;
    context.id = QUuid::createUuid();
    context.videoPath = m_store.openVideoPath();
    context.durationMs = durationMs;
    if (m_cloudAccount)
        context.estimatePoints = m_cloudAccount->estimatePoints(durationMs);
    // A rate of zero or less is not copied, so the preview's field keeps its default instead of
    // showing a meaningless price.
    if (pricing && pricing->billing.pointsPerMinute > 0)
        context.pointsPerMinute = pricing->billing.pointsPerMinute;
    // The account may not be loaded yet; the available points then stay unset, and the preview is
    // stored all the same.
    if (m_cloudAccount && m_cloudAccount->account())
        context.availablePoints = m_cloudAccount->account()->availablePoints;
    context.requiresPrivacyConsent = !config->cloud().hasAcceptedPrivacy;
    setPendingCloudPreflight(std::move(context));
    return true;
}

// Does nothing without a stored preview. Consent is written to the config before the run starts,
// and startRecognition may still ask first if another run is going on.
void SubtitleRecognitionController::confirmCloudPreflight()
{
    if (!m_pendingCloudPreflight)
        return;
    ConfigStore *config = m_store.configStore();
    if (!m_store.playback() || !config)
        return;
    // Confirming the preview is the consent, whether or not the preview asked for it.
    CloudConfig cloud = config->cloud();
    if (!cloud.hasAcceptedPrivacy) {
        cloud.hasAcceptedPrivacy = true;
        config->setCloud(cloud);
    }
    // Cleared before the start, so a second confirmation finds no preview and cannot start another
    // run.
    setPendingCloudPreflight(std::nullopt);
    startRecognition(RecognitionBackend::cloud, std::nullopt);
}

// Dropping the preview is enough, since no run has been started for it.
void SubtitleRecognitionController::cancelCloudPreflight() { setPendingCloudPreflight(std::nullopt); }

// Counts this controller's own run as well as a running batch; a batch link that is empty counts
// as idle.
bool SubtitleRecognitionController::isRecognitionBusy() const
{
    if (m_recognizing)
        return true;
    const BatchActivity *batch = m_batch.get();
    return batch && batch->isRunning();
}

// False means that nothing was changed: a run or batch is active, there is no config store, or the
// back end is already the chosen one. Otherwise the answer is that of the config store.
bool SubtitleRecognitionController::setRecognitionBackend(RecognitionBackend backend)
{
    if (isRecognitionBusy()) {
        qCInfo(AppLog::subtitle).noquote() << QStringLiteral("识别进行中，拒绝切换识别方式");
        return false;
    }
    ConfigStore *config = m_store.configStore();
    if (!config)
        return false;
    // The settings are copied, changed in one field and written back whole, which leaves the other
    // recognition settings as they were.
    RecognitionSettings settings = config->recognition();
    if (settings.backend == backend)
        return false;
    settings.backend = backend;
    return config->setRecognition(settings);
}

void SubtitleRecognitionController::startRecognition(RecognitionBackend backend,
                                                     std::optional<RecognitionTaskRecord> resumeRecord)
{
    // Replacing a run goes through the cancel protocol: a billed cloud task or
    // a Doubao task is stopped only once the user confirms, and the new run
    // starts then.
    if (m_recognizing && m_session) {
        // The follow-up may be kept until the user answers, so it holds its own copy of the flag;
        // reaching the flag through `this` would need the controller to be alive.
        const std::shared_ptr<bool> alive = m_alive;
        requestCancel(Trigger::userCancel, [this, alive, backend, resumeRecord] {
            if (*alive)
                startNow(backend, resumeRecord);
        });
        return;
    }
    // Reached when no run is active, so there is nothing to ask about.
    startNow(backend, std::move(resumeRecord));
}

// Builds the request from the settings as they are now. Empty means that this combination cannot
// run, and startNow then backs out. The resume record only selects the resume form; none of its
// fields go into the request, which names the video by its path.
std::optional<SubtitleRecognitionRequest>
SubtitleRecognitionController::makeRequest(RecognitionBackend backend,
                                           const std::optional<RecognitionTaskRecord> &resume,
                                           const QString &videoPath) const
{
    const ConfigStore *config = m_store.configStore();
    if (!config)
        return std::nullopt;
    const RecognitionSettings settings = config->recognition();
    const QString cloudKey = config->cloud().normalizedAPIKey();
    switch (backend) {
    case RecognitionBackend::cloud:
        if (resume)
            return SubtitleRecognitionRequest{SubtitleRecognitionRequest::CloudResume{videoPath, cloudKey}};
        return SubtitleRecognitionRequest{
            SubtitleRecognitionRequest::Cloud{videoPath, cloudKey, settings.cloudAudioQuality}};
    case RecognitionBackend::doubao:
        if (resume)
            return SubtitleRecognitionRequest{
                // Resuming still hands over the storage settings, which is why resumeTask checks
                // them as well as the key.
                SubtitleRecognitionRequest::DoubaoResume{videoPath, config->apiConfig().apiKey, config->storage()}};
        return SubtitleRecognitionRequest{SubtitleRecognitionRequest::Doubao{
            videoPath, config->apiConfig().apiKey, config->storage(), settings.doubaoAudioQuality}};
    case RecognitionBackend::appleSpeech:
        if (resume)
            return std::nullopt; // an on-device run cannot be resumed
        return SubtitleRecognitionRequest{
            SubtitleRecognitionRequest::AppleSpeech{videoPath, settings.languageIdentifier}};
    }
    // Reached only by a value outside the enum, since each case above returns.
    return std::nullopt;
}

// Clears what the previous run left, marks the new one as running, and only then builds the
// request. If that fails, the marks are taken back.
void SubtitleRecognitionController::startNow(RecognitionBackend backend,
                                             std::optional<RecognitionTaskRecord> resumeRecord)
{
    // Comes first, so that the old consumer cannot add entries to the log that is cleared next.
    stopReading();
    setLogs({});
    setRecognizeResult(std::nullopt);
    m_store.setParseIssue(std::nullopt);
    setCloudState(std::nullopt);
    setCancelReport(std::nullopt);
    dropPendingCancel();
    setRecognizing(true);
    setLogDialogVisible(true);
    // This run's number. finishRun compares it with the current one: if a run starts as 4 and a
    // later stop raises the count to 5, the end of run 4 is ignored.
    const quint64 generation = ++m_generation;
    const QString videoPath = m_store.openVideoPath();
    RecognitionSession session;
    session.backend = backend;
    session.videoPath = videoPath;
    // Only back end and video are known so far; applyEvent fills in tier, points and submission as
    // cloud states arrive.
    setSession(session);

    std::optional<SubtitleRecognitionRequest> request =
        m_runner ? makeRequest(backend, resumeRecord, videoPath) : std::nullopt;
    // Covers a missing runner as well as a combination makeRequest refuses. The window closes
    // again and no failure result is set.
    if (!request) {
        setRecognizing(false);
        setSession(std::nullopt);
        setLogDialogVisible(false);
        return;
    }
    // Shared between m_run and the coroutine: stopReading empties m_run, yet the suspended
    // consumer still holds the Run and can read its `stopped` flag.
    auto run = std::make_shared<Run>();
    m_run = run;
    try {
        run->stream.emplace(m_runner->recognize(*request));
    } catch (...) {
        // An error thrown while opening the stream takes the same way out as one thrown while
        // reading it, so it is reported and the running state is cleared.
        finishRun(generation, backend, std::current_exception());
        return;
    }
    // The coroutine runs up to its first real wait inside this call, so events that are ready at
    // once can be applied before startNow returns.
    QCoro::Task<void> consuming = consume(run, generation, backend);
    Q_UNUSED(consuming);
}

// The parameters are passed by value because they live on in the coroutine's frame; references to
// startNow's locals would dangle after the first wait.
QCoro::Task<void> SubtitleRecognitionController::consume(std::shared_ptr<Run> run, quint64 generation,
                                                         RecognitionBackend backend)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    while (true) {
        // Checked on each turn, because applyEvent emits signals and a receiver may cancel the
        // run, which drops the stream before the next read.
        if (run->stopped || !run->stream)
            co_return;
        std::optional<SubtitleEvent> event;
        try {
            QCoro::Task<std::optional<SubtitleEvent>> next = run->stream->next();
            event = co_await std::move(next);
        } catch (...) {
            // Stored rather than reported here, so that the stop check below comes first: an error
            // from a run already stopped must not appear as a failure.
            failure = std::current_exception();
        }
        // Stopped by a cancel, a close, a reset or a new start: that path has
        // already set the store; this run's end must not touch it.
        if (!*alive || run->stopped)
            co_return;
        // An empty event is the normal end of the stream; a stored failure is the other way out.
        // Both lead to finishRun.
        if (failure || !event)
            break;
        applyEvent(*event);
    }
    run->stream.reset();
    finishRun(generation, backend, failure);
}

// Handles one event by its kind. None of the kinds ends the run: after a completed document or a
// result issue, consume goes on reading until the stream ends.
void SubtitleRecognitionController::applyEvent(const SubtitleEvent &event)
{
    if (const SubtitleLogEntry *entry = event.log()) {
        appendLog(*entry);
    } else if (const SubtitleCloudState *state = event.cloudState()) {
        // The session is updated along with the cloud state, because cancelState reads the session
        // to decide whether a cancel needs a question about cost.
        setCloudState(*state);
        if (m_session)
            setSession(withCloudState(*m_session, *state));
    } else if (const SubtitleDocument *document = event.completed()) {
        // The document goes in before the result is set, so whoever reacts to the success signal
        // finds the new subtitles in the store.
        m_store.applyImportedDocument(*document);
        setRecognizeResult(SubtitleRecognizeResult::succeeded());
    } else if (const RecognitionResultIssue *issue = event.resultIssue()) {
        // An issue is recorded twice: in the store as the parse issue, and here as a failed result
        // for the log window.
        m_store.setParseIssue(issue->message);
        setRecognizeResult(SubtitleRecognizeResult::failed(issue->message));
    }
}

// Settles a run that ended by itself, with `error` null after a normal end. Stopped runs do not
// come through here, as the paths that stop them set the state themselves.
void SubtitleRecognitionController::finishRun(quint64 generation, RecognitionBackend backend,
                                              std::exception_ptr error)
{
    if (generation != m_generation)
        return;
    // A result made but not written (a full disk) is kept, shown and pending,
    // not lost with the run.
    keepUnsavedResult(error);
    // Without an error the result applyEvent set stays in place; with one, the failure replaces
    // it.
    if (error)
        setRecognizeResult(SubtitleRecognizeResult::failed(failureMessage(error)));
    m_run.reset();
    setRecognizing(false);
    setSession(std::nullopt);
    // The run ended by itself before the user answered a cancel question.
    dropPendingCancel();
    // m_recognizing is already false here, so dismissing the reopened window goes through
    // closeLogDialog and clears the result and the log.
    if (!m_logDialogVisible) {
        setLogDialogVisible(true);
        Q_EMIT raiseApplicationRequested();
        qCInfo(AppLog::subtitle).noquote() << QStringLiteral("字幕识别结束，恢复日志窗口显示");
    }
    // Asks for the account again after success and failure alike, since a cloud run can change the
    // points. Without a key there is no account to ask about.
    if (backend == RecognitionBackend::cloud && m_store.configStore() && m_cloudAccount) {
        const QString key = m_store.configStore()->cloud().normalizedAPIKey();
        if (!key.isEmpty()) {
            QCoro::Task<void> refreshing = m_cloudAccount->refreshAccountQuietly(key);
            Q_UNUSED(refreshing);
        }
    }
    // The run may have left or used up a saved task, so the record for the open video is read
    // again.
    QCoro::Task<void> refreshing = refreshResumableTask();
    Q_UNUSED(refreshing);
}

void SubtitleRecognitionController::keepUnsavedResult(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, and finishRun passes null after a
    // normal end.
    if (!error)
        return;
    try {
        // Rethrowing is the way to learn the type of a stored exception. Other types are swallowed
        // here because the callers report or log the error themselves.
        std::rethrow_exception(error);
    } catch (const SubtitleDocumentNotSaved &unsaved) {
        m_store.keepUnsavedDocument(unsaved.videoPath(), unsaved.document(), unsaved.reason());
    } catch (...) {
    }
}

// Needs a non-null error, as it rethrows it to find out whether it came from the cloud. For an
// outage the summary of the other back ends follows on a new line, unless it is empty.
QString SubtitleRecognitionController::failureMessage(std::exception_ptr error) const
{
    QString message = RecognitionErrorText::describe(error);
    try {
        std::rethrow_exception(error);
    } catch (const CloudAPIError &cloud) {
        // An outage of the cloud names the back ends that could do the work instead.
        if (cloud.suggestsFallbackBackend() && m_store.configStore()) {
            const QString summary = SubtitleRecognitionGate::backendAvailabilitySummary(
                *m_store.configStore(), SubtitleRecognitionGate::currentSpeechPermission());
            if (!summary.isEmpty())
                message += QStringLiteral("\n") + summary;
        }
    } catch (...) {
    }
    return message;
}

void SubtitleRecognitionController::stopReading()
{
    if (!m_run)
        return;
    // m_run is emptied before the stream is dropped, so a nested call returns early; the local
    // pointer keeps the Run alive meanwhile.
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    // Set before the reset, so that a consumer woken by the dropped stream already sees that it
    // was stopped.
    run->stopped = true;
    // Dropping the stream ends the service's run.
    run->stream.reset();
}

// Question and follow-up go together: a follow-up left behind would keep its captures alive with
// no question that could run it.
void SubtitleRecognitionController::dropPendingCancel()
{
    setPendingCancel(std::nullopt);
    m_pendingFollowUp = nullptr;
}

// --- Log window --------------------------------------------------------------------

void SubtitleRecognitionController::hideLogDialog()
{
    // Changes the visibility only; the run goes on, and finishRun opens the window again at the
    // end.
    setLogDialogVisible(false);
    qCInfo(AppLog::subtitle).noquote() << QStringLiteral("字幕识别日志窗口转入后台，任务继续执行");
}

void SubtitleRecognitionController::revealLogDialog()
{
    // Without a run there is no background log to bring back, so the call is ignored.
    if (m_recognizing)
        setLogDialogVisible(true);
}

// Closes the window and forgets the run with its log and result, even while it is going on. The
// cancel report, the resumable task and the cloud preview are left as they are.
void SubtitleRecognitionController::closeLogDialog()
{
    // resolveCancel compares this number too, so the late answer to an earlier cancel is also
    // dropped.
    ++m_generation;
    setLogDialogVisible(false);
    setRecognizing(false);
    setRecognizeResult(std::nullopt);
    setLogs({});
    setCloudState(std::nullopt);
    setSession(std::nullopt);
    dropPendingCancel();
    stopReading();
}

// Called when the view's sheet has gone. During a run this only sends the log to the background;
// afterwards it clears the finished run.
void SubtitleRecognitionController::handleLogSheetDismissed()
{
    // Already hidden means that the code closed the sheet itself, through hideLogDialog for
    // instance, and closing again would throw away the run.
    if (!m_logDialogVisible)
        return;
    if (m_recognizing)
        setLogDialogVisible(false);
    else
        closeLogDialog();
}

// Goes further than closeLogDialog: the cancel report, the resumable task and the cloud preview
// belong to the old video and go as well.
void SubtitleRecognitionController::reset()
{
    setRecognizing(false);
    setLogs({});
    setRecognizeResult(std::nullopt);
    setLogDialogVisible(false);
    setCloudState(std::nullopt);
    setCancelReport(std::nullopt);
    setResumableTask(std::nullopt);
    setSession(std::nullopt);
    dropPendingCancel();
    setPendingCloudPreflight(std::nullopt);
    ++m_generation;
    // Outdates a read of the saved task that is still waiting. The path check there would not be
    // enough if the same video were opened again.
    ++m_refreshTicket;
    stopReading();
}

// --- Cancel ------------------------------------------------------------------------

std::optional<RecognitionCancelPlanner::State> SubtitleRecognitionController::cancelState() const
{
    // Empty means that there is nothing to cancel: requestCancel then runs its follow-up at once,
    // and beginCancelForQuit does nothing.
    if (!m_recognizing || !m_session)
        return std::nullopt;
    const RecognitionSession &session = *m_session;
    return RecognitionCancelPlanner::State{session.backend, true, session.cloudSubmitted, session.tier,
                                           session.frozenPoints};
}

// True means that the follow-up, if any, has already run; false means that it is kept until
// confirmPendingCancel. Without a run it runs straight away.
bool SubtitleRecognitionController::requestCancel(Trigger trigger, std::function<void()> followUp)
{
    const std::optional<RecognitionCancelPlanner::State> state = cancelState();
    if (!state) {
        if (followUp)
            followUp();
        return true;
    }
    const RecognitionCancelPlanner::Plan plan = RecognitionCancelPlanner::plan(*state, trigger);
    // No question is needed, so the run is stopped and reported first; the follow-up may start the
    // next run and must find this one gone.
    if (plan.confirm == Planner::none) {
        performCancel(*state, true);
        if (followUp)
            followUp();
        return true;
    }
    // Copies the figures as they are when the question is asked, so later cloud states do not
    // change what the user is agreeing to.
    PendingRecognitionCancel pending;
    pending.id = QUuid::createUuid();
    pending.trigger = trigger;
    pending.backend = state->backend;
    pending.tier = state->tier;
    pending.frozenPoints = state->frozenPoints;
    pending.kind = plan.confirm;
    pending.videoPath = m_session ? m_session->videoPath : m_store.openVideoPath();
    setPendingCancel(std::move(pending));
    m_pendingFollowUp = std::move(followUp);
    return false;
}

void SubtitleRecognitionController::confirmPendingCancel()
{
    if (!m_pendingCancel)
        return;
    const PendingRecognitionCancel pending = *m_pendingCancel;
    // Question and follow-up are taken out of the members before anything runs, because the
    // follow-up may start a run or raise a new question that uses the same members.
    std::function<void()> followUp = std::exchange(m_pendingFollowUp, nullptr);
    setPendingCancel(std::nullopt);
    // The figures the user confirmed, not those of the session now.
    performCancel({pending.backend, true, pending.kind == Planner::cloudBilling, pending.tier, pending.frozenPoints},
                  true);
    if (followUp)
        followUp();
}

void SubtitleRecognitionController::dismissPendingCancel() { dropPendingCancel(); }

void SubtitleRecognitionController::dismissCancelReport() { setCancelReport(std::nullopt); }

// Skips the question and the report. The runner is told within this call, so that part does not
// depend on the event loop running on.
void SubtitleRecognitionController::beginCancelForQuit()
{
    if (const std::optional<RecognitionCancelPlanner::State> state = cancelState())
        performCancel(*state, false);
}

// Stops the run at once and leaves the slow part, learning what became of the task, to
// resolveCancel. Expects that any question has been answered or waived.
void SubtitleRecognitionController::performCancel(const RecognitionCancelPlanner::State &state, bool showReport)
{
    // The new number also identifies this cancel: a later start, close or reset raises it again,
    // and resolveCancel then drops its answer.
    const quint64 generation = ++m_generation;
    // Free the service first, while it still knows the run's task and key,
    // then stop reading: the dropped stream ends the run's own task.
    std::optional<PendingRecognitionCancelRun> released;
    if (m_runner)
        released = m_runner->cancelActiveRecognitionNow();
    stopReading();
    setRecognizing(false);
    setLogDialogVisible(false);
    setResumableTask(std::nullopt);
    setSession(std::nullopt);
    // An on-device run has no remote task and no points to report on, so it gets no report.
    const bool reports = showReport && state.backend != RecognitionBackend::appleSpeech;
    // Shows a provisional report from the figures already known. resolveCancel replaces it when
    // the answer arrives; if none arrives, it stays.
    if (reports)
        setCancelReport(RecognitionCancelReport{
            QUuid::createUuid(), state.backend,
            RecognitionCancelPlanner::placeholder(state.backend, state.tier, state.frozenPoints)});
    if (!released)
        return;
    QCoro::Task<void> resolving = resolveCancel(std::move(*released), generation, reports);
    Q_UNUSED(resolving);
}

// Waits for the outcome of a cancel and, if the task had already succeeded, fetches its document.
// `pending` is held by value because it is read again after each wait.
QCoro::Task<void> SubtitleRecognitionController::resolveCancel(PendingRecognitionCancelRun pending,
                                                               quint64 generation, bool showReport)
{
    const std::shared_ptr<bool> alive = m_alive;
    SubtitleRecognitionRunner *runner = m_runner;
    QCoro::Task<std::optional<RecognitionCancelResult>> resolving = runner->resolveCancel(pending);
    const std::optional<RecognitionCancelResult> result = co_await std::move(resolving);
    // The controller's life is tested before m_generation is read, as that member is gone once the
    // controller is.
    if (!result || !*alive || generation != m_generation)
        co_return;
    if (showReport)
        setCancelReport(RecognitionCancelReport{QUuid::createUuid(), pending.backend, *result});
    if (result->outcome != RecognitionCancelResult::Outcome::alreadySucceeded || !pending.taskId)
        co_return;
    // The task finished before the cancel reached it: its result is paid for
    // and belongs to the video.
    std::optional<SubtitleDocument> document;
    try {
        QCoro::Task<SubtitleDocument> fetching =
            runner->fetchSucceededCloudResult(*pending.taskId, pending.apiKey, pending.videoPath);
        document = co_await std::move(fetching);
    } catch (const std::exception &) {
        qCWarning(AppLog::subtitle).noquote() << "fetching the result of a cancelled task that had succeeded failed:"
                                              << RecognitionErrorText::describe(std::current_exception());
        // The generation is not compared here: the exception carries its own video path, so an
        // unwritten result is kept even if another run has begun.
        if (*alive)
            keepUnsavedResult(std::current_exception());
        co_return;
    }
    // Checked again after the second wait. A new run, a closed window or another open video means
    // that this document must not replace what the store holds now.
    if (!*alive || generation != m_generation || m_store.openVideoPath() != pending.videoPath)
        co_return;
    m_store.applyImportedDocument(*document);
    setRecognizeResult(SubtitleRecognizeResult::succeeded());
}

// --- Resumption --------------------------------------------------------------------

QCoro::Task<void> SubtitleRecognitionController::refreshResumableTask()
{
    const QString videoPath = m_store.openVideoPath();
    // Raised before the early return too, so that clearing the task also outdates an older read
    // that is still waiting.
    const quint64 ticket = ++m_refreshTicket;
    if (videoPath.isEmpty() || !m_runner) {
        setResumableTask(std::nullopt);
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<RecognitionTaskRecord>> reading = m_runner->pendingRecognitionTask(videoPath);
    std::optional<RecognitionTaskRecord> record = co_await std::move(reading);
    // Only the latest refresh writes, and only for the video it read.
    if (!*alive || ticket != m_refreshTicket || m_store.openVideoPath() != videoPath)
        co_return;
    setResumableTask(std::move(record));
}

// Starts from the record read by refreshResumableTask and repeats the credential checks of
// recognizeSubtitles, because the settings may have changed since the task was saved. A cloud task
// resumes without a new cost preview.
void SubtitleRecognitionController::resumeTask()
{
    if (m_recognizing)
        return;
    const ConfigStore *config = m_store.configStore();
    if (!m_store.playback() || !config || !m_resumableTask)
        return;
    const RecognitionTaskRecord record = *m_resumableTask;
    switch (record.backend) {
    // An on-device run cannot be taken up again, and makeRequest would refuse it too.
    case RecognitionBackend::appleSpeech: return;
    case RecognitionBackend::doubao:
        if (!config->isAPIConfigured()) {
            reportStartFailure(L10n::text(L10nKeys::Message::needAPIKey));
            return;
        }
        if (!config->isStorageConfigured()) {
            reportStartFailure(L10n::text(L10nKeys::Message::needStorage));
            return;
        }
        break;
    case RecognitionBackend::cloud:
        if (config->cloud().normalizedAPIKey().isEmpty()) {
            reportStartFailure(L10n::text(L10nKeys::Cloud::gateMissingAPIKey));
            return;
        }
        break;
    }
    qCInfo(AppLog::subtitle).noquote()
        << QStringLiteral("恢复识别任务：%1 backend=%2").arg(record.taskId, backendName(record.backend));
    // No run is active at this point, so startRecognition goes straight to startNow without a
    // cancel question.
    startRecognition(record.backend, record);
}

// --- State ---------------------------------------------------------------------

void SubtitleRecognitionController::setRecognizing(bool recognizing)
{
    // An unchanged value stays silent, so callers such as reset can clear the flag without knowing
    // whether a run was active.
    if (m_recognizing == recognizing)
        return;
    m_recognizing = recognizing;
    Q_EMIT recognizingChanged();
    Q_EMIT activityChanged();
}

void SubtitleRecognitionController::setLogDialogVisible(bool visible)
{
    if (m_logDialogVisible == visible)
        return;
    m_logDialogVisible = visible;
    Q_EMIT logDialogVisibleChanged();
    Q_EMIT activityChanged();
}

// The result and the log notify on every write: a repeated failure with the
// same text is still a new attempt the sheet must show.
void SubtitleRecognitionController::setRecognizeResult(std::optional<SubtitleRecognizeResult> result)
{
    m_recognizeResult = std::move(result);
    Q_EMIT recognizeResultChanged();
}

void SubtitleRecognitionController::setLogs(QList<SubtitleLogEntry> logs)
{
    m_logs = std::move(logs);
    Q_EMIT logsChanged();
    Q_EMIT activityChanged();
}

void SubtitleRecognitionController::appendLog(const SubtitleLogEntry &entry)
{
    m_logs.append(entry);
    Q_EMIT logsChanged();
    Q_EMIT activityChanged();
}

namespace {

// Writes and signals only on a real change. Two empty optionals compare equal, so clearing a field
// that is already empty emits nothing.
template<typename T, typename Signal>
void assignIfChanged(SubtitleRecognitionController *controller, T &field, T value, Signal signal)
{
    if (field == value)
        return;
    // The field is written before the signal, so a slot that calls the getter reads the new value.
    field = std::move(value);
    Q_EMIT(controller->*signal)();
}

} // namespace

void SubtitleRecognitionController::setCloudState(std::optional<SubtitleCloudState> state)
{
    assignIfChanged(this, m_cloudState, std::move(state), &SubtitleRecognitionController::cloudStateChanged);
}

// Runs for each cloud state of a run; a state that leaves the session as it was causes no signal.
void SubtitleRecognitionController::setSession(std::optional<RecognitionSession> session)
{
    assignIfChanged(this, m_session, std::move(session), &SubtitleRecognitionController::sessionChanged);
}

void SubtitleRecognitionController::setPendingCloudPreflight(std::optional<CloudPreflightContext> context)
{
    assignIfChanged(this, m_pendingCloudPreflight, std::move(context),
                    &SubtitleRecognitionController::pendingCloudPreflightChanged);
}

void SubtitleRecognitionController::setResumableTask(std::optional<RecognitionTaskRecord> record)
{
    assignIfChanged(this, m_resumableTask, std::move(record), &SubtitleRecognitionController::resumableTaskChanged);
}

// Covers the question alone. The follow-up is a separate member without a signal, and
// dropPendingCancel clears both.
void SubtitleRecognitionController::setPendingCancel(std::optional<PendingRecognitionCancel> pending)
{
    assignIfChanged(this, m_pendingCancel, std::move(pending), &SubtitleRecognitionController::pendingCancelChanged);
}

void SubtitleRecognitionController::setCancelReport(std::optional<RecognitionCancelReport> report)
{
    assignIfChanged(this, m_cancelReport, std::move(report), &SubtitleRecognitionController::cancelReportChanged);
}
