// The run half of BatchStore: start, confirmation, the run over the files,
// cancellation and the figures of a run.
#include "Stores/Batch/BatchStore.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/LocalizedDomain.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"

#include <algorithm>
#include <exception>

namespace {

// Rethrows the stored exception so that the handlers can sort it by type. Anything that is neither
// a KadrelError nor a std::exception falls through to the fixed text at the end.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KadrelError &e) {
        return e.message();
    } catch (const std::exception &e) {
        // what() is read as UTF-8. BatchSubtitleOperation's ResultIssueError fills it through
        // toStdString(), which writes UTF-8, so a localized message survives the round trip.
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

LocalizedDomain::CancelBillingTier domainTier(SubtitleCancelBillingTier tier)
{
    switch (tier) {
    case SubtitleCancelBillingTier::free: return LocalizedDomain::CancelBillingTier::free;
    case SubtitleCancelBillingTier::half: return LocalizedDomain::CancelBillingTier::half;
    case SubtitleCancelBillingTier::full: return LocalizedDomain::CancelBillingTier::full;
    }
    // Reached only by a value outside the enumerators; it counts as free.
    return LocalizedDomain::CancelBillingTier::free;
}

} // namespace

// --- Start --------------------------------------------------------------------------

void BatchStore::start()
{
    // A set m_readinessToken marks a readiness check still in flight, so a second start during the
    // check does nothing.
    if (m_isRunning || m_readinessToken || isWindingDown())
        return;
    const auto operation = selectedBatchOperation();
    const QList<BatchFileItem> files = batchFiles();
    if (!operation || files.isEmpty())
        return;
    CancellationToken token;
    // Set before the coroutine is called: a QCoro task runs at once up to its first suspension, so
    // a check that never suspends resets the token inside the call. Storing it afterwards would
    // leave it set and block later starts.
    m_readinessToken = token;
    auto checking = checkAndStart(operation, files, token, m_runGeneration);
    Q_UNUSED(checking);
}

// The arguments are taken by value because the coroutine outlives start(), whose local list and
// operation pointer are gone by the time an await resumes.
QCoro::Task<void> BatchStore::checkAndStart(std::shared_ptr<BatchOperation> operation, QList<BatchFileItem> files,
                                            CancellationToken token, qint64 generation)
{
    QPointer<BatchStore> self(this);
    auto asking = operation->readinessError();
    const std::optional<QString> readiness = co_await std::move(asking);
    // The store may have been deleted during the await, so self is tested before any member is
    // read. A changed generation means the store has moved on and this start is dropped.
    if (!self || token.isCancelled() || m_runGeneration != generation)
        co_return;
    m_readinessToken.reset();
    // A text here is the reason the operation cannot run; an empty optional means ready.
    if (readiness) {
        if (m_toastStore)
            m_toastStore->show(*readiness, ToastStore::noticeSeconds, ToastKind::warning);
        qCInfo(AppLog::general).noquote()
            << QStringLiteral("批量处理就绪校验未通过: %1 - %2").arg(operation->title(), *readiness);
        co_return;
    }
    // From here the start is no longer a readiness check, but a reset still drops it.
    auto confirming = operation->startConfirmation(files);
    std::optional<BatchStartConfirmation> confirmation = co_await std::move(confirming);
    if (!self || token.isCancelled() || m_runGeneration != generation)
        co_return;
    // No confirmation means there is nothing to ask. BatchSubtitleOperation answers so for a back
    // end other than the cloud, or when consent is given and every file already has its subtitles.
    if (!confirmation) {
        begin(operation, files);
        co_return;
    }
    // The start is kept before the confirmation is published, because confirmPendingStart()
    // refuses unless both are there.
    m_pendingStart = PendingStart{operation, files};
    setPendingConfirmation(std::move(confirmation));
}

void BatchStore::confirmPendingStart()
{
    if (!m_pendingConfirmation || !m_pendingStart)
        return;
    // Taken out and cleared before the acknowledgement is awaited, so a second confirmation finds
    // nothing pending and cannot begin the batch twice.
    PendingStart start = std::move(*m_pendingStart);
    m_pendingStart.reset();
    setPendingConfirmation(std::nullopt);
    auto acknowledging = acknowledgeAndBegin(std::move(start.operation), std::move(start.files), m_runGeneration);
    Q_UNUSED(acknowledging);
}

QCoro::Task<void> BatchStore::acknowledgeAndBegin(std::shared_ptr<BatchOperation> operation,
                                                  QList<BatchFileItem> files, qint64 generation)
{
    QPointer<BatchStore> self(this);
    auto acknowledging = operation->acknowledgeStartConfirmation();
    co_await std::move(acknowledging);
    // begin() must not run for a store that was deleted, or whose generation changed, while the
    // acknowledgement was being stored.
    if (!self || m_runGeneration != generation)
        co_return;
    begin(operation, files);
}

void BatchStore::cancelPendingStart()
{
    m_pendingStart.reset();
    setPendingConfirmation(std::nullopt);
}

// --- Run ----------------------------------------------------------------------------

void BatchStore::begin(const std::shared_ptr<BatchOperation> &operation, const QList<BatchFileItem> &files)
{
    // Asked again although start() did: awaits lie between the two, and another run may have begun
    // meanwhile.
    if (m_isRunning || isWindingDown())
        return;
    setStep(BatchStep::execute);
    setCancelOutcome(std::nullopt);
    m_startedAt = QDateTime::currentDateTimeUtc();
    m_finishedAt.reset();
    // Lets the operation fix its settings for the whole run. BatchSubtitleOperation records its
    // back end here, so a configuration change midway does not switch it between files.
    operation->beginBatch();
    QHash<QString, BatchItemStatus> statuses;
    // Statuses are keyed by path: two items with the same path share one entry and count once in
    // the figures.
    for (const BatchFileItem &file : files)
        statuses.insert(file.filePath, BatchItemStatus::pending());
    setItemStatuses(std::move(statuses));
    qCInfo(AppLog::general).noquote()
        << QStringLiteral("批量处理开始: %1, %2 个文件").arg(operation->title()).arg(files.size());
    CancellationToken token;
    // performCancel() cancels through m_batchToken while run() polls its own token, so both must
    // stand for the same cancellation. Token, run count and run state are all set before run() is
    // called, since a run that never suspends reaches finishRun() inside that call.
    m_batchToken = token;
    ++m_liveRuns;
    setRunState(true, false);
    auto running = run(operation, files, token, m_runGeneration);
    Q_UNUSED(running);
}

QCoro::Task<void> BatchStore::run(std::shared_ptr<BatchOperation> operation, QList<BatchFileItem> files,
                                  CancellationToken token, qint64 generation)
{
    QPointer<BatchStore> self(this);
    // Skip pass: every file judged in its state before the run touches any.
    QSet<QString> skipped;
    for (const BatchFileItem &file : files) {
        // Leaves the loop rather than the coroutine: the end of run() still has to lower
        // m_liveRuns and settle the remaining statuses.
        if (token.isCancelled())
            break;
        auto asking = operation->skipReason(file);
        const std::optional<QString> reason = co_await std::move(asking);
        if (!self)
            co_return;
        if (reason) {
            skipped.insert(file.filePath);
            setStatus(generation, file.filePath, BatchItemStatus::skipped(*reason));
        }
    }
    // Work pass, strictly one file at a time.
    for (const BatchFileItem &file : files) {
        if (token.isCancelled())
            break;
        if (skipped.contains(file.filePath))
            continue;
        setStatus(generation, file.filePath, BatchItemStatus::running(0));
        const QString path = file.filePath;
        // Captures by value and through the QPointer, so a late report neither refers to the
        // loop's variables nor reaches a deleted store.
        BatchOperation::Progress progress = [self, generation, path](double fraction) {
            if (self)
                self->setStatus(generation, path, BatchItemStatus::running(fraction));
        };
        // The outcome is only noted in the handlers and applied after them, so that success,
        // cancellation and failure all pass the check on self before a member is touched.
        std::exception_ptr failure;
        bool cancelled = false;
        try {
            auto executing = operation->execute(file, std::move(progress), token);
            co_await std::move(executing);
        } catch (const CancellationError &) {
            cancelled = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Cancellation wins over the other outcomes: once the token is cancelled, a file that
        // failed or even finished is shown as cancelled. A CancellationError without a cancelled
        // token marks this file alone, and the loop goes on, as it does after a failure.
        if (cancelled || token.isCancelled()) {
            setStatus(generation, path, BatchItemStatus::cancelled());
        } else if (failure) {
            const QString message = describe(failure);
            setStatus(generation, path, BatchItemStatus::failed(message));
            qCCritical(AppLog::general).noquote() << QStringLiteral("批量处理单项失败: %1 - %2").arg(file.fileName, message);
        } else {
            setStatus(generation, path, BatchItemStatus::completed());
        }
    }
    // Pairs with the increment in begin(), and comes before isWindingDown() is asked below.
    --m_liveRuns;
    if (token.isCancelled()) {
        for (const BatchFileItem &file : files) {
            // Files the run never reached change from pending to not started. With five files and
            // a cancel during the third, the first two keep their result, the third is cancelled,
            // and the fourth and fifth become not started.
            if (generation == m_runGeneration && m_itemStatuses.value(file.filePath).is(BatchItemStatus::Kind::pending))
                setStatus(generation, file.filePath, BatchItemStatus::notStarted());
        }
    }
    // A run of an earlier generation skips finishRun(), which would reset the token, times and
    // state of a store that has moved on.
    if (generation != m_runGeneration) {
        // A closed run has wound down: a new one may begin now.
        if (!isWindingDown())
            Q_EMIT runStateChanged();
        co_return;
    }
    finishRun(generation);
}

void BatchStore::finishRun(qint64 generation)
{
    Q_UNUSED(generation);
    m_batchToken.reset();
    // Set before the log line below, so that elapsedSeconds() measures to this fixed end and not
    // to the current time.
    m_finishedAt = QDateTime::currentDateTimeUtc();
    // Withdraws a cancel question still open: the run ended by itself and there is nothing left to
    // cancel.
    setPendingCancel(std::nullopt, std::nullopt);
    setRunState(false, true);
    const BatchTaskSummary counts = summary();
    qCInfo(AppLog::general).noquote() << QStringLiteral("批量处理结束: 成功 %1, 跳过 %2, 失败 %3, 取消 %4, 用时 %5")
                                             .arg(counts.completed)
                                             .arg(counts.skipped)
                                             .arg(counts.failed)
                                             .arg(counts.cancelled)
                                             .arg(TimeUtils::formatDuration(elapsedSeconds().value_or(0)));
    if (!m_isWindowPresented) {
        setWindowPresented(true);
        if (m_bringToFront)
            m_bringToFront();
        qCInfo(AppLog::general) << "批量任务结束，恢复批量窗口显示";
    }
    if (m_videoStore)
        m_videoStore->refreshProxyAvailability();
}

// --- Cancellation ------------------------------------------------------------------

void BatchStore::cancel()
{
    if (!m_isRunning)
        return;
    const auto operation = selectedBatchOperation();
    const std::optional<BatchCancelContext> context = operation ? operation->cancelContext() : std::nullopt;
    // No context means a cancel needs no question. BatchSubtitleOperation gives none for
    // appleSpeech.
    if (!context) {
        performCancel();
        return;
    }
    // Posing the question stops nothing: the run goes on until confirmCancel().
    switch (context->backend) {
    case RecognitionBackend::cloud:
        setPendingCancel(LocalizedDomain::cloudCancelSummary(domainTier(context->tier), context->frozenPoints),
                         context);
        break;
    case RecognitionBackend::doubao:
        setPendingCancel(L10nRuntime::text(L10nKeys::Recognition::cancelRemoteBody), context);
        break;
    case RecognitionBackend::appleSpeech:
        performCancel();
        break;
    }
}

void BatchStore::confirmCancel()
{
    // Copied before the pending cancel is cleared. The outcome shown is thus the one the user was
    // asked about, even if the tier has changed since.
    const std::optional<BatchCancelContext> context = m_pendingCancelContext;
    setCancelOutcome(context);
    setPendingCancel(std::nullopt, std::nullopt);
    performCancel();
}

void BatchStore::dismissCancelConfirmation() { setPendingCancel(std::nullopt, std::nullopt); }

void BatchStore::performCancel()
{
    // Only signals. The run state stays as it is until run() notices the token, either between
    // files or through the running operation, and reaches finishRun().
    qCInfo(AppLog::general) << "用户取消批量任务";
    if (m_batchToken)
        m_batchToken->cancel();
}

void BatchStore::cancelForQuit()
{
    if (!m_isRunning)
        return;
    // Quitting asks no question, so the outcome is taken from the operation's context at this
    // moment. Without a context it stays as it was.
    if (const auto operation = selectedBatchOperation()) {
        if (const auto context = operation->cancelContext())
            setCancelOutcome(context);
    }
    if (m_batchToken)
        m_batchToken->cancel();
}

// --- Figures -----------------------------------------------------------------------

double BatchStore::overallProgress() const
{
    // Avoids dividing zero by zero before any run has filled the statuses.
    if (m_itemStatuses.isEmpty())
        return 0;
    double sum = 0;
    for (const BatchItemStatus &status : m_itemStatuses) {
        switch (status.kind()) {
        case BatchItemStatus::Kind::running: sum += std::clamp(status.progress(), 0.0, 1.0); break;
        case BatchItemStatus::Kind::pending:
        case BatchItemStatus::Kind::notStarted: break;
        // Skipped, failed and cancelled files count as done, like completed ones. One completed,
        // one failed, one running at 0.5 and one pending give 2.5 / 4 = 0.625. Files not started
        // add nothing, so a run cancelled early stays below 1.
        default: sum += 1; break;
        }
    }
    return std::min(1.0, sum / double(m_itemStatuses.size()));
}

BatchTaskSummary BatchStore::summary() const
{
    BatchTaskSummary counts;
    counts.total = int(m_itemStatuses.size());
    for (const BatchItemStatus &status : m_itemStatuses) {
        switch (status.kind()) {
        case BatchItemStatus::Kind::completed: ++counts.completed; break;
        case BatchItemStatus::Kind::skipped: ++counts.skipped; break;
        case BatchItemStatus::Kind::failed: ++counts.failed; break;
        case BatchItemStatus::Kind::cancelled: ++counts.cancelled; break;
        case BatchItemStatus::Kind::notStarted: ++counts.notStarted; break;
        // A running file still counts as remaining until it has a result.
        case BatchItemStatus::Kind::running:
        case BatchItemStatus::Kind::pending: ++counts.remaining; break;
        }
    }
    return counts;
}

std::optional<double> BatchStore::elapsedSeconds() const
{
    if (!m_startedAt)
        return std::nullopt;
    // While the run has no end yet, the time is measured up to now, so the value grows between
    // calls.
    const QDateTime end = m_finishedAt.value_or(QDateTime::currentDateTimeUtc());
    // A system clock set back during the run would give a negative span, which becomes 0. The
    // division keeps fractions: 1500 ms gives 1.5.
    return std::max<qint64>(0, m_startedAt->msecsTo(end)) / 1000.0;
}

std::optional<BatchFileItem> BatchStore::currentRunningFile() const
{
    // Walks the file list rather than the statuses, because the hash has no stable order and holds
    // no file items.
    for (const BatchFileItem &file : batchFiles()) {
        const auto it = m_itemStatuses.constFind(file.filePath);
        if (it != m_itemStatuses.constEnd() && it->is(BatchItemStatus::Kind::running))
            return file;
    }
    return std::nullopt;
}

std::optional<double> BatchStore::currentRunningProgress() const
{
    const auto file = currentRunningFile();
    if (!file)
        return std::nullopt;
    // The entry exists, since currentRunningFile() has just found it. The fraction is returned as
    // reported, without the clamping of overallProgress().
    return m_itemStatuses.value(file->filePath).progress();
}

std::optional<RecognitionBackend> BatchStore::currentRunBackend() const
{
    if (!m_isRunning)
        return std::nullopt;
    const auto operation = selectedBatchOperation();
    if (!operation)
        return std::nullopt;
    const auto context = operation->cancelContext();
    // An empty result does not mean that nothing runs: an operation without a cancel context, such
    // as a subtitle run on appleSpeech, ends here too.
    if (!context)
        return std::nullopt;
    return context->backend;
}
