/*
 * Asks the cloud for a task's status over and over until a terminal answer arrives, and turns what
 * it learns into state and log callbacks. poll() keeps all bookkeeping in its own coroutine frame:
 * each pass makes one query, sorts it into answer or failure, reports it, then waits in
 * sleepWithCreep(). That function receives the same Known and displayed by reference and may raise
 * the shown progress between answers. Both only ever raise displayed, so the callbacks never see
 * progress fall.
 */
#include "Services/Subtitle/CloudTaskPoller.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellableAwait.h"
#include "Localization/L10nKeys/CloudError.h"
#include "Localization/L10nKeys/SubtitleLog.h"
#include "Localization/L10nRuntime.h"
#include "Services/Cloud/CloudPollSchedule.h"

namespace {

namespace Log = L10nKeys::SubtitleLog;
using Stage = SubtitleRecognitionStage;
using Status = SubtitleLogStatus;

// Stages in the order a task passes them; an answer that goes back is not believed.
int stageOrder(CloudStage stage)
{
    // Codes 1 to 8 serve directly as ranks. Anything else becomes 0, which poll() takes as "no
    // order known": such a stage neither fails the backwards check nor lowers furthestStage.
    const qint64 code = cloudStageCode(stage);
    return code >= 1 && code <= 8 ? int(code) : 0;
}

} // namespace

// What the last accepted answer said, kept so that sleepWithCreep() can build a complete state
// without a new query. While status is empty, creeping publishes nothing.
struct CloudTaskPoller::Known {
    Stage stage = Stage::queued;
    std::optional<CloudTaskStatus> status;
    std::optional<CloudStage> currentStep;
    CloudBillingReason billingReason = CloudBillingReason::none;
    QList<CloudTaskStep> steps;
    std::optional<qint64> remainingMs;
    std::optional<qint64> frozenPoints;
};

// The environment is held by reference, so it must outlive the poller and any poll() still
// suspended.
CloudTaskPoller::CloudTaskPoller(const CloudRunEnvironment &environment, CancellationToken token,
                                 Reporting reporting)
    : m_env(environment), m_token(std::move(token)), m_reporting(std::move(reporting))
{
}

QCoro::Task<CloudTaskSnapshot> CloudTaskPoller::poll(QString apiKey, QString taskId, QString videoPath,
                                                    std::optional<SubtitleCloudState> submitted)
{
    namespace P = CloudPollSchedule;
    // This copy in the coroutine frame keeps the client alive across suspensions; it must not be
    // null here.
    const std::shared_ptr<CloudAPIClient> client = m_env.client;
    const qint64 started = m_env.monotonicMs();
    qint64 lastAnswerAt = started;
    bool staleWarned = false;
    int failures = 0;
    double displayed = P::startProgress;
    std::optional<Stage> lastLoggedStage;
    qint64 lastLoggedPercent = -100;
    int furthestStage = 0;
    Known known;
    // The submission's answer stands until the first snapshot, so a creep
    // never shows a submitted task as holding nothing.
    if (submitted) {
        // These values matter when the first query fails and the wait creeps before any snapshot.
        // The stage stays queued, so that stage's cap bounds the creep.
        known.status = submitted->status;
        known.frozenPoints = submitted->frozenPoints;
        known.billingReason = submitted->billingReason;
    }

    for (;;) {
        m_token.throwIfCancelled();
        // Time counts from this call, so a resumed task gets the full allowance again, 6 hours by
        // default. The check runs once per pass and does not cut a wait short.
        if (m_env.monotonicMs() - started > m_env.limits.maxTotalMs)
            throw CloudAPIError(CloudAPIError::localFailureCode, CloudAPIError::Kind::internalError,
                                QStringLiteral("no final status within the polling limit"));
        std::optional<CloudTaskSnapshot> answer;
        std::optional<CloudAPIError> failed;
        try {
            auto querying = client->task(apiKey, taskId);
            auto poll = CancellableAwait::run(std::move(querying), m_token, client);
            answer = co_await poll;
        } catch (const CloudAPIError &e) {
            // Only stored here, because C++ allows no co_await inside a handler and a retry has to
            // wait. Exceptions of other types leave poll() at once.
            failed = e;
        }
        if (answer && !CloudTaskStatusRules::isTerminal(answer->status)) {
            const int order = stageOrder(answer->stage);
            // With furthestStage at 5, an answer at stage 3 is turned into a transport failure and
            // backs off, while 5, 6 or an unranked 0 is accepted. Terminal answers skip this test
            // altogether.
            if (order && order < furthestStage) {
                qCWarning(AppLog::cloud).noquote() << QStringLiteral("任务阶段倒退，忽略此次应答：taskId=%1").arg(taskId);
                failed = CloudAPIError::transport(L10nRuntime::text(L10nKeys::CloudError::invalidResponse));
                answer.reset();
            } else {
                furthestStage = std::max(furthestStage, order);
            }
        }

        qint64 wait = 0;
        if (answer) {
            const CloudTaskSnapshot &s = *answer;
            lastAnswerAt = m_env.monotonicMs();
            m_reporting.answered(s);
            m_env.tasks.touch(videoPath, cloudStageCode(s.stage));
            const Stage stage = s.recognitionStage();
            // The creep may have run ahead of the server: if 0.42 is shown and the answer yields
            // 0.40, 0.42 stays.
            displayed = std::max(displayed, P::displayProgress(s));
            SubtitleCloudState state;
            state.stage = stage;
            state.status = s.status;
            state.progress = displayed;
            state.estimatedRemainingMs = s.estimatedRemainingMs;
            state.frozenPoints = s.frozenPoints;
            state.progressEstimated = s.progressEstimated;
            state.currentStep = s.currentStep == CloudStage::unknown ? std::nullopt : std::optional(s.currentStep);
            state.steps = s.steps;
            state.billingReason = s.billingReason;
            m_reporting.state(state);
            if (CloudTaskStatusRules::isTerminal(s.status)) {
                CloudTaskSnapshot last = s;
                co_return last;
            }
            const qint64 percent = P::percentOf(s.progress);
            // A line is due on the first answer, on a change of stage, or once the percentage has
            // grown by the step since the last line.
            if (!lastLoggedStage || *lastLoggedStage != stage || percent - lastLoggedPercent >= P::percentStepBetweenLines) {
                m_reporting.log(Status::running, P::stageMessage(stage, percent), stage, displayed, s.estimatedRemainingMs);
                lastLoggedStage = stage;
                lastLoggedPercent = percent;
            }
            failures = 0;
            known = Known{stage, s.status, state.currentStep, s.billingReason, s.steps, s.estimatedRemainingMs, s.frozenPoints};
            wait = P::clampPollDelay(s.retryAfterMs.value_or(P::defaultDelayMs));
        } else {
            const CloudAPIError &e = *failed;
            // Neither counts as a failure nor resets the count, so a streak of these is bounded
            // only by maxTotalMs.
            if (e.kind == CloudAPIError::Kind::alreadySubmitted) {
                wait = P::alreadySubmittedWaitMs;
            } else if (e.isRetryable()) {
                ++failures;
                // With the default of 40, forty failures in a row are waited out and the
                // forty-first is thrown.
                if (failures > m_env.limits.maxConsecutiveFailures)
                    throw e;
                wait = P::backoffMs(failures);
                // Equality gives one note per streak; an accepted answer resets the count, so a
                // later streak can note it again.
                if (failures == P::networkNoteAfterFailures)
                    m_reporting.log(Status::running, L10nRuntime::text(Log::cloudNetworkRetry), Stage::recognizing, std::nullopt, std::nullopt);
            } else {
                throw e;
            }
        }
        if (!staleWarned && m_env.monotonicMs() - lastAnswerAt > P::staleAfterMs) {
            m_reporting.log(Status::running, L10nRuntime::text(Log::cloudStatusStale), Stage::recognizing, std::nullopt, std::nullopt);
            staleWarned = true;
        }
        auto waiting = sleepWithCreep(P::jittered(wait, m_env.randomUnit()), known, displayed);
        co_await waiting;
        m_token.throwIfCancelled();
    }
}

QCoro::Task<void> CloudTaskPoller::sleepWithCreep(qint64 totalMs, Known &known, double &displayed)
{
    namespace P = CloudPollSchedule;
    while (totalMs > 0) {
        const qint64 slice = std::min(totalMs, P::sliceMs);
        auto sleeping = m_env.sleep(std::chrono::milliseconds(slice), m_token);
        co_await sleeping;
        const double cap = P::interpolationCap(known.stage);
        if (known.status && cap > displayed) {
            // Each slice covers a fixed share of the distance left to the cap. If the factor were
            // 0.1, 0.50 under a cap of 0.60 would become 0.51, then 0.519. Steps too small to
            // matter are not reported.
            const double candidate = std::min(displayed + P::creepFactor * (cap - displayed), cap);
            if (candidate - displayed > P::smallestCreep) {
                displayed = candidate;
                SubtitleCloudState state;
                state.stage = known.stage;
                state.status = known.status;
                state.progress = displayed;
                state.estimatedRemainingMs = known.remainingMs;
                state.frozenPoints = known.frozenPoints;
                state.progressEstimated = true;
                state.currentStep = known.currentStep;
                state.steps = known.steps;
                state.billingReason = known.billingReason;
                m_reporting.state(state);
            }
        }
        totalMs -= slice;
    }
}
