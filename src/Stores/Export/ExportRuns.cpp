/*
 * Runs exports as coroutines on the cut service and turns their event streams into state for the
 * interface. A start method wraps its work in an operation for startExport(), which snapshots the
 * stores, clears the old reports, gives the run a new generation and launches runTask(). The
 * operation opens a stream that follow() reads, passing results and output ends to handlers;
 * errors travel back up to runTask(), except for a proxy, which handles its own. Code that resumes
 * after a wait compares its generation with the current one before touching shared state, since a
 * newer run or a cancel may have come in between.
 */
#include "Stores/Export/ExportRuns.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "Services/Export/CutService.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace {

QString text(const char *key) { return L10n::text(L10nKey(QString::fromLatin1(key))); }
QString text(const char *key, const QList<FormatArg> &arguments)
{
    return L10n::text(L10nKey(QString::fromLatin1(key)), arguments);
}

} // namespace

ExportRuns::ExportRuns(std::shared_ptr<CutService> cutService, QObject *parent)
    : QObject(parent), m_cutService(std::move(cutService))
{
}

ExportRuns::~ExportRuns() = default;

void ExportRuns::attach(VideoStore *videoStore, CutPointStore *cutPointStore, UserPresetStore *presetStore)
{
    m_videoStore = videoStore;
    m_cutPointStore = cutPointStore;
    m_presetStore = presetStore;
}

void ExportRuns::setBringToFront(std::function<void()> bringToFront) { m_bringToFront = std::move(bringToFront); }

void ExportRuns::bringToFront()
{
    if (m_bringToFront)
        m_bringToFront();
}

void ExportRuns::cancel()
{
    // What the run had finished stays on disk whole: it is marked and listed
    // before the run goes stale, as after a run that failed part-way.
    if (m_keepOnCancel && m_keepOnCancel->generation == m_runGeneration) {
        // The callback is moved out and the member cleared before the call, because keeping the
        // outputs sends signals: a slot that called cancel() again would otherwise keep them
        // twice. It must also run before the generation is raised below, as keepStoppedBatch()
        // turns away a run that is no longer current.
        const std::function<void()> keep = std::move(m_keepOnCancel->keep);
        m_keepOnCancel.reset();
        keep();
    }
    m_keepOnCancel.reset();
    if (m_runToken) {
        m_runToken->cancel();
        m_runToken.reset();
    }
    // The raised generation makes runTask() return without touching the state, so the exporting
    // flag has to be cleared here. With run 7 going, the counter becomes 8 and whatever run 7
    // still delivers is ignored.
    ++m_runGeneration;
    setIsExporting(false);
}

void ExportRuns::showError(const QString &message) { setErrorMessage(message); }

void ExportRuns::dismissError()
{
    setErrorMessage(std::nullopt);
    setFailureReceipt(std::nullopt);
}

void ExportRuns::dismissCompletion()
{
    setCompletionMessage(std::nullopt);
    setCompletionReceipt(std::nullopt);
}

void ExportRuns::confirmOverwrite()
{
    // The request is copied because clearing the member destroys the stored action. Clearing comes
    // first: the action starts a new run, which may put a question of its own in the same place.
    std::optional<OverwriteRequest> request = m_overwriteCandidate;
    setOverwriteCandidate(std::nullopt);
    if (request && request->action)
        request->action();
}

void ExportRuns::cancelOverwrite() { setOverwriteCandidate(std::nullopt); }

void ExportRuns::startProxy()
{
    if (!hasStores())
        return;
    // Marked only once both stores are known to exist, since without them no run would start and
    // nothing would end the mark. The empty repeat means a proxy does not lead to an overwrite
    // question; runProxy() deals with its own errors.
    m_videoStore->markGeneratingProxy();
    startExport(1, [this](RunScope s) { return runProxy(std::move(s)); }, {});
}

std::optional<ExportRuns::RunScope> ExportRuns::makeRunScope() const
{
    if (!hasStores())
        return std::nullopt;
    // Generation stays 0 here, which no started run has; startExport() fills in the real one. The
    // lists are taken together so that entry i of the cut segments and entry i of the segment
    // properties describe the same segment.
    RunScope scope;
    scope.sourcePath = m_videoStore->videoPath();
    scope.cutPoints = m_cutPointStore->cutPoints();
    scope.cutSegments = m_cutPointStore->cutSegments();
    scope.segments = m_cutPointStore->segments();
    scope.segmentPrefix = m_cutPointStore->segmentPrefix();
    scope.videoStore = m_videoStore;
    scope.cutPointStore = m_cutPointStore;
    return scope;
}

bool ExportRuns::hasStores() const { return m_videoStore && m_cutPointStore; }

bool ExportRuns::isCurrent(const RunScope &scope) const { return scope.generation == m_runGeneration; }

bool ExportRuns::canWriteBack(const RunScope &scope) const
{
    // The write-backs address segments by index: only while the same video
    // with the same cut points is open do those indices mean what they meant.
    if (!isCurrent(scope) || !scope.videoStore || !scope.cutPointStore)
        return false;
    // Cut points are compared exactly and in order. With cuts at 10 and 20, index 2 is the part
    // after 20; add a cut at 15 and index 2 becomes 15 to 20, so a late mark would land on the
    // wrong segment.
    if (scope.videoStore->videoPath() != scope.sourcePath || scope.cutPointStore->cutPoints() != scope.cutPoints) {
        qCInfo(AppLog::exportLog) << "视频或切点已变更，跳过导出结果回写";
        return false;
    }
    return true;
}

void ExportRuns::startSegmentExport(const ExportRequestItem &item, const ExportDestinationPlan &plan, bool overwrite)
{
    // A segment with no folder of its own in the plan goes to the root folder. The root is passed
    // on separately because the receipt reports it, not the subfolder.
    const QString directory = plan.directories.value(item.segmentId, plan.rootDirectory);
    const QString root = plan.rootDirectory;
    // The repeat may sit in an overwrite question long after this run has ended, so it holds a
    // guarded pointer. It ignores the list of names, as one flag covers the single output.
    QPointer<ExportRuns> self(this);
    startExport(
        1,
        [this, item, directory, root, overwrite](RunScope s) {
            return runSegment(item, directory, root, overwrite, std::move(s));
        },
        [self, item, plan](const QStringList &) {
            if (self)
                self->startSegmentExport(item, plan, true);
        });
}

void ExportRuns::startSegmentAudioExport(const ExportRequestItem &item, const ExportDestinationPlan &plan,
                                          bool overwrite)
{
    const QString directory = plan.directories.value(item.segmentId, plan.rootDirectory);
    const QString root = plan.rootDirectory;
    QPointer<ExportRuns> self(this);
    startExport(
        1,
        [this, item, directory, root, overwrite](RunScope s) {
            return runSegmentAudio(item, directory, root, overwrite, std::move(s));
        },
        [self, item, plan](const QStringList &) {
            if (self)
                self->startSegmentAudioExport(item, plan, true);
        });
}

void ExportRuns::startBatchExport(const ExportRequest &request, const ExportDestinationPlan &plan,
                                  OutputReplacement replace)
{
    QPointer<ExportRuns> self(this);
    // The count feeds the progress card: five items read as 1 of 5 before the first event. Request
    // and plan are captured by value, so the repeat exports the same items even if the choices
    // have changed since.
    startExport(int(request.items.size()),
                [this, request, plan, replace](RunScope s) { return runBatch(request, plan, replace, std::move(s)); },
                // The files the question named, and no other.
                [self, request, plan](const QStringList &named) {
                    if (self)
                        self->startBatchExport(request, plan, OutputReplacement::only(named));
                });
}

void ExportRuns::startWholeAudioExport(const ExportDestinationPlan &plan, bool overwrite)
{
    QPointer<ExportRuns> self(this);
    startExport(1, [this, plan, overwrite](RunScope s) { return runWholeAudio(plan, overwrite, std::move(s)); },
                [self, plan](const QStringList &) {
                    if (self)
                        self->startWholeAudioExport(plan, true);
                });
}

void ExportRuns::startExport(int outputs, Operation operation, Repeat repeatWithOverwrite)
{
    std::optional<RunScope> scope = makeRunScope();
    if (!scope)
        return;
    // Until the runner reports, the card names the first of the run's
    // outputs; it is set before the card appears so it never reads "0 of 0".
    // No output is under way yet (segmentOutputIndex stays 0).
    ExportProgressState starting;
    starting.totalSegments = outputs;
    starting.currentSegment = 1;
    setProgressState(starting);
    setIsExporting(true);
    setProgressWindowHidden(false);
    setErrorMessage(std::nullopt);
    setFailureReceipt(std::nullopt);
    setLastResult(std::nullopt);
    setCompletionMessage(std::nullopt);
    setCompletionReceipt(std::nullopt);
    // Generation and token are set before the launch because a QCoro task runs at once up to its
    // first suspension. An operation that ended without suspending would otherwise finish first,
    // and its token would then be stored for a run already over.
    scope->generation = ++m_runGeneration;
    m_runToken = scope->token;
    QCoro::Task<void> detached = runTask(std::move(operation), std::move(*scope), std::move(repeatWithOverwrite));
}

QCoro::Task<void> ExportRuns::runTask(Operation operation, RunScope scope, Repeat repeatWithOverwrite)
{
    QPointer<ExportRuns> self(this);
    std::optional<QString> failure;
    std::optional<QStringList> existingFiles;
    const CancellationToken token = scope.token;
    const quint64 generation = scope.generation;
    try {
        QCoro::Task<void> running = operation(scope);
        co_await running;
    } catch (const CancellationError &) {
    } catch (const KadrelError &error) {
        // A taken file name becomes a question only if the run can be repeated; without a repeat
        // it falls through to the ordinary error text. If the error lists no paths, its detail
        // serves as the one name, so the question still has an entry.
        if (error.errorCase() == KadrelError::Case::fileAlreadyExists && repeatWithOverwrite)
            existingFiles = error.paths().isEmpty() ? QStringList{error.detail()} : error.paths();
        else if (error.errorCase() != KadrelError::Case::userCancelled)
            failure = errorMessageText(error);
    } catch (const std::exception &error) {
        failure = errorMessageText(error);
    }
    // The pointer is tested first, since the current generation is a member. A stale run leaves
    // the exporting flag and token alone: they belong to the newer run, or cancel() has already
    // cleared them.
    if (!self || generation != m_runGeneration)
        co_return;
    // Whatever a cancelled run ends with, the user asked for it: no error.
    if (!token.isCancelled()) {
        if (existingFiles) {
            const QStringList named = *existingFiles;
            setOverwriteCandidate(OverwriteRequest{named, [repeatWithOverwrite, named] { repeatWithOverwrite(named); }});
        }
        else if (failure)
            setErrorMessage(*failure);
    }
    setIsExporting(false);
    m_runToken.reset();
}

ExportReceiptBuilder::Entry ExportRuns::receiptEntry(const ExportRequestItem &item, const RunScope &scope) const
{
    ExportReceiptBuilder::Entry entry{item.displayName, item.settings.type, receiptLabel(item.settings), item.groupId};
    // The tracks converted, as the source the run read has them.
    if (scope.videoStore && scope.videoStore->videoPath() == scope.sourcePath) {
        // If another video is open by now, the conversions are left out, because its tracks would
        // describe the wrong source. The same video without probed info passes null.
        const std::optional<VideoInfo> info = scope.videoStore->videoInfo();
        entry.conversions = ExportReceiptBuilder::conversions(item.settings, info ? &*info : nullptr);
    }
    return entry;
}

QString ExportRuns::receiptLabel(const SegmentExportSettings &settings) const
{
    QPointer<UserPresetStore> presets = m_presetStore;
    return ExportReceiptBuilder::label(settings, [presets](const QString &id) -> std::optional<QString> {
        if (!presets)
            return std::nullopt;
        if (const std::optional<UserExportPreset> preset = presets->get(id))
            return preset->name;
        return std::nullopt;
    });
}

ExportReceipt ExportRuns::makeReceipt(const RunScope &scope, const ExportResult &result,
                                       const QList<ExportReceiptBuilder::Entry> &entries, bool coversFullTimeline,
                                       const QString &outputDirectory) const
{
    ExportReceiptBuilder::Source source;
    source.path = scope.sourcePath;
    if (scope.videoStore && scope.videoStore->videoPath() == scope.sourcePath) {
        // A size of 0 or less counts as unknown and is not passed on. Size and duration are read
        // only while the source is still the open video, as the store describes whatever is open
        // now.
        if (const std::optional<VideoInfo> info = scope.videoStore->videoInfo(); info && info->fileSize > 0)
            source.probedSize = info->fileSize;
        source.videoDuration = scope.videoStore->duration();
    }
    // The segments the run started with, not whatever is open now.
    const qsizetype n = std::min(scope.cutSegments.size(), scope.segments.size());
    // Both lists are read by index up to the shorter one. Lengths of 10, 20 and 5 with the second
    // discarded give a single entry, 20.
    for (qsizetype i = 0; i < n; ++i) {
        if (scope.segments.at(i).isDiscarded)
            source.discardedDurations.append(scope.cutSegments.at(i).duration);
    }
    return ExportReceiptBuilder::make(result, entries, coversFullTimeline, outputDirectory, source);
}

QString ExportRuns::completionText(const char *key, qint64 count, double duration)
{
    // A NaN or infinite duration is shown as 0, so it does not reach the formatter. The keys
    // passed here take the count first and the duration second.
    const QString durationText =
        TimeUtils::formatDurationCompact(std::isfinite(duration) ? duration : 0, LocalizationStore::shared().locale());
    return text(key, {count, durationText});
}

QString ExportRuns::errorMessageText(const std::exception &error)
{
    if (const auto *kadrel = dynamic_cast<const KadrelError *>(&error)) {
        if (kadrel->errorCase() == KadrelError::Case::hardwareEncoderUnavailable && !kadrel->segmentNames().isEmpty())
            return text("message.hardwareSegmentsUnavailable", {L10n::list(kadrel->segmentNames())});
        return kadrel->message();
    }
    return QString::fromUtf8(error.what());
}

QCoro::Task<void> ExportRuns::follow(QCoro::AsyncGenerator<ExportEvent> stream, RunScope scope,
                                      ResultHandler onResult, OutcomeHandler onOutcome)
{
    QPointer<ExportRuns> self(this);
    auto it = co_await stream.begin();
    while (it != stream.end()) {
        // Checked for every event before it is used, pointer first, because a cancel, a new run or
        // the object's end may have come during the wait. Returning drops the rest of the stream.
        // The handlers capture the object directly and depend on this check.
        if (!self || !isCurrent(scope))
            co_return;
        const ExportEvent &event = *it;
        if (const auto *prepared = event.preparedSettings()) {
            if (canWriteBack(scope))
                scope.cutPointStore->applyPreparedExportSettings(*prepared);
        } else if (const auto *progress = event.progressState()) {
            setProgressState(*progress);
        } else if (const auto *result = event.result()) {
            setLastResult(*result);
            if (onResult)
                onResult(*result, scope);
        } else if (const auto *outcome = event.outputOutcome()) {
            if (onOutcome)
                onOutcome(*outcome);
        }
        co_await ++it;
    }
}

QCoro::Task<void> ExportRuns::runSegment(ExportRequestItem item, QString directory, QString rootDirectory,
                                          bool overwrite, RunScope scope)
{
    // A local share of the service keeps it alive while the stream is read, even if this object is
    // destroyed meanwhile.
    std::shared_ptr<CutService> service = m_cutService;
    QCoro::AsyncGenerator<ExportEvent> stream = service->cutSingleSegment(
        scope.sourcePath, item.start, item.end, item.settings, item.segmentName, item.displayName,
        scope.segmentPrefix, directory, overwrite, item.segmentId, scope.token);
    const ResultHandler onResult = [this, item, rootDirectory](const ExportResult &result, const RunScope &scope) {
        // The receipt and message are set whether or not the project can be marked, because the
        // file exists either way. Only the marks need the video and cut points to be unchanged.
        // One segment is not the full timeline, hence the false.
        setCompletionReceipt(makeReceipt(scope, result, {receiptEntry(item, scope)}, false, rootDirectory));
        const bool audio = item.settings.type == ExportType::audio;
        setCompletionMessage(
            completionText(audio ? "message.exportAudioDone" : "message.exportVideosDone", 1, result.duration));
        if (canWriteBack(scope)) {
            if (audio)
                scope.cutPointStore->markAudioExported(int(item.segmentId));
            else
                scope.cutPointStore->markVideoExported(int(item.segmentId));
        }
    };
    QCoro::Task<void> following = follow(std::move(stream), std::move(scope), onResult);
    co_await following;
}

QCoro::Task<void> ExportRuns::runSegmentAudio(ExportRequestItem item, QString directory, QString rootDirectory,
                                               bool overwrite, RunScope scope)
{
    std::shared_ptr<CutService> service = m_cutService;
    QCoro::AsyncGenerator<ExportEvent> stream =
        service->extractAudio(scope.sourcePath, item.start, item.end, item.segmentName, scope.segmentPrefix,
                              directory, overwrite, scope.token);
    const ResultHandler onResult = [this, item, rootDirectory](const ExportResult &result, const RunScope &scope) {
        // The entry is built by hand instead of through receiptEntry(), whose type and label come
        // from the item's settings: a segment set to video still gives an audio file here.
        ExportReceiptBuilder::Entry entry{item.displayName, ExportType::audio, text("segment.export.audio"),
                                          item.groupId};
        setCompletionReceipt(makeReceipt(scope, result, {entry}, false, rootDirectory));
        setCompletionMessage(completionText("message.exportAudioDone", 1, result.duration));
        if (canWriteBack(scope))
            scope.cutPointStore->markAudioExported(int(item.segmentId));
    };
    QCoro::Task<void> following = follow(std::move(stream), std::move(scope), onResult);
    co_await following;
}

QCoro::Task<void> ExportRuns::runWholeAudio(ExportDestinationPlan plan, bool overwrite, RunScope scope)
{
    std::shared_ptr<CutService> service = m_cutService;
    QCoro::AsyncGenerator<ExportEvent> stream = service->extractAudio(
        scope.sourcePath, 0, 0, std::nullopt, scope.segmentPrefix, plan.rootDirectory, overwrite, scope.token);
    const QString rootDirectory = plan.rootDirectory;
    const ResultHandler onResult = [this, rootDirectory](const ExportResult &result, const RunScope &scope) {
        // The receipt names the source file without its last suffix, so trip.day1.mp4 reads
        // trip.day1. It covers the full timeline, and no segment is marked.
        ExportReceiptBuilder::Entry entry{QFileInfo(scope.sourcePath).completeBaseName(), ExportType::audio,
                                          text("segment.export.audio"), std::nullopt};
        setCompletionReceipt(makeReceipt(scope, result, {entry}, true, rootDirectory));
        setCompletionMessage(completionText("message.exportAudioDone", 1, result.duration));
    };
    QCoro::Task<void> following = follow(std::move(stream), std::move(scope), onResult);
    co_await following;
}

QCoro::Task<void> ExportRuns::runBatch(ExportRequest request, ExportDestinationPlan plan, OutputReplacement replace,
                                        RunScope scope)
{
    std::shared_ptr<CutService> service = m_cutService;
    // The segments as they were when the run started: edits made meanwhile
    // change neither what is cut nor what is marked.
    QList<CutService::Segment> segments;
    const qsizetype n = std::min(scope.cutSegments.size(), scope.segments.size());
    for (qsizetype i = 0; i < n; ++i)
        segments.append({scope.cutSegments.at(i), scope.segments.at(i)});
    QCoro::AsyncGenerator<ExportEvent> stream = service->cutVideo(scope.sourcePath, segments, scope.segmentPrefix,
                                                                  plan.directories, replace, scope.token);
    const QString rootDirectory = plan.rootDirectory;
    // Shared, because the handler is copied into follow() while this method reads the flag after
    // the stream ends.
    auto resulted = std::make_shared<bool>(false);
    const ResultHandler onResult = [this, request, rootDirectory, resulted](const ExportResult &result,
                                                                            const RunScope &scope) {
        *resulted = true;
        // The outputs that were written, in order, then those that were not.
        QHash<qint64, QString> failures;
        // Failures are looked up by segment id; with two for one id the later message stays. Of
        // five items with two failures, three become entries and two failed items, and the receipt
        // no longer counts as covering the full timeline.
        for (const ExportResult::FailedOutput &failed : result.failedOutputs)
            failures.insert(failed.segmentId, failed.message);
        QList<ExportReceiptBuilder::Entry> entries;
        QList<ExportReceipt::FailedItem> failedItems;
        for (const ExportRequestItem &item : std::as_const(request.items)) {
            if (const auto failure = failures.constFind(item.segmentId); failure != failures.cend())
                failedItems.append({item.displayName, *failure});
            else
                entries.append(receiptEntry(item, scope));
        }
        // Outputs not written leave part of the timeline out: no saved amount is claimed for it.
        ExportReceipt receipt = makeReceipt(scope, result, entries, failedItems.isEmpty(), rootDirectory);
        receipt.failedItems = failedItems;
        setCompletionReceipt(receipt);
        setCompletionMessage(
            completionText("message.exportVideosDone", result.outputFiles.size(), result.duration));
        markBatchExported(scope, [&failures](qint64 segmentId) { return !failures.contains(segmentId); });
    };
    QPointer<ExportRuns> self(this);
    // A copy is needed because the scope itself moves into follow(), while the handlers and the
    // code after the wait still use it.
    const RunScope started = scope;
    // Each output's end as it comes: what a run that stops later leaves
    // behind. A finished output is marked in the project at once, so that a
    // run killed later (a crash, a power cut) leaves it marked on disk too.
    auto outcomes = std::make_shared<QList<ExportOutputOutcome>>();
    const OutcomeHandler onOutcome = [this, outcomes, started](const ExportOutputOutcome &outcome) {
        outcomes->append(outcome);
        if (outcome.isWritten())
            markBatchExported(started, [&outcome](qint64 segmentId) { return segmentId == outcome.segmentId; });
    };
    // A cancel by the user lists and marks what was finished up to then.
    m_keepOnCancel = KeepOnCancel{started.generation, [this, request, rootDirectory, outcomes, started] {
                                      keepStoppedBatch(request, rootDirectory, *outcomes, started, true);
                                  }};
    // Clears the callback only if it is still this run's; a newer batch may have set its own in
    // the meantime.
    const auto ended = [self, generation = started.generation] {
        if (self && self->m_keepOnCancel && self->m_keepOnCancel->generation == generation)
            self->m_keepOnCancel.reset();
    };
    QCoro::Task<void> following = follow(std::move(stream), std::move(scope), onResult, onOutcome);
    try {
        co_await following;
    } catch (...) {
        // The callback goes first so that a cancel triggered by the signals below cannot report
        // the same outputs again. The error is then rethrown, and runTask() turns it into the
        // message or question beside the list.
        ended();
        if (self)
            self->keepStoppedBatch(request, rootDirectory, *outcomes, started, false);
        throw;
    }
    ended();
    // A stream that ends without its result was stopped on the way, by
    // quitting: its finished outputs stay and are marked.
    if (self && !*resulted)
        self->keepStoppedBatch(request, rootDirectory, *outcomes, started, false);
}

// cancel() cancels the token before it raises the generation, so a run that ended inside that call
// would still look current; the token check stops it from reporting a second time.
void ExportRuns::keepStoppedBatch(const ExportRequest &request, const QString &rootDirectory,
                                  const QList<ExportOutputOutcome> &outcomes, const RunScope &scope, bool cancelled)
{
    // A cancelled run is reported by the cancel itself, once.
    if (!isCurrent(scope) || (!cancelled && scope.token.isCancelled()))
        return;
    QHash<qint64, ExportOutputOutcome> bySegment;
    ExportResult kept;
    for (const ExportOutputOutcome &outcome : outcomes) {
        bySegment.insert(outcome.segmentId, outcome);
        if (outcome.isWritten())
            kept.outputFiles.append(outcome.path);
    }
    // Nothing finished: the error says all there is.
    if (kept.outputFiles.isEmpty())
        return;
    QList<ExportReceiptBuilder::Entry> entries;
    QList<ExportReceipt::FailedItem> failedItems;
    // Take four items: two written, one failed, one not reached. Two become entries, the third is
    // listed with its own failure, and the fourth, having no outcome, with the text for a stopped
    // run.
    for (const ExportRequestItem &item : std::as_const(request.items)) {
        const auto found = bySegment.constFind(item.segmentId);
        if (found != bySegment.cend() && found->isWritten())
            entries.append(receiptEntry(item, scope));
        else if (found != bySegment.cend())
            failedItems.append({item.displayName, found->failure});
        else
            failedItems.append({item.displayName, L10n::text(L10nPlatformKeys::Export::runStopped)});
    }
    // Part of the timeline only: no saved amount is claimed for it.
    ExportReceipt receipt = makeReceipt(scope, kept, entries, false, rootDirectory);
    receipt.failedItems = failedItems;
    receipt.stoppedByUser = cancelled;
    // Goes to the failure receipt, so no completion is announced. After an error the message comes
    // from runTask(), which sets it without clearing this list.
    setFailureReceipt(receipt);
    if (cancelled)
        setErrorMessage(L10n::plural(L10nKeys::Progress::cancelledKept, qint64(kept.outputFiles.size())));
    markBatchExported(scope, [&bySegment](qint64 segmentId) {
        const auto found = bySegment.constFind(segmentId);
        return found != bySegment.cend() && found->isWritten();
    });
}

void ExportRuns::markBatchExported(const RunScope &scope, const std::function<bool(qint64 segmentId)> &written)
{
    if (!canWriteBack(scope))
        return;
    for (int id = 0; id < scope.segments.size(); ++id) {
        // Two numbers are in play: the position in the list addresses the segment in the store,
        // while properties.id is matched against the outputs.
        const SegmentProperties &properties = scope.segments.at(id);
        // Discarded segments have to be skipped here, since a test that only looks for failures is
        // true for them as well.
        if (properties.isDiscarded || !written(properties.id))
            continue;
        // A segment without settings counts as video. It gets both marks, an audio segment only
        // the second.
        if (!properties.exportSettings || properties.exportSettings->type != ExportType::audio)
            scope.cutPointStore->markVideoExported(id);
        scope.cutPointStore->markAudioExported(id);
    }
}

// Errors are caught here and not left to runTask(), because the method must go on to end the
// video's generating state. runTask() then sees a normal end and only clears the exporting flag
// and token.
QCoro::Task<void> ExportRuns::runProxy(RunScope scope)
{
    QPointer<ExportRuns> self(this);
    std::shared_ptr<CutService> service = m_cutService;
    std::optional<QString> failure;
    try {
        QCoro::AsyncGenerator<ExportEvent> stream = service->generateProxyVideo(scope.sourcePath, scope.token);
        const ResultHandler onResult = [this](const ExportResult &result, const RunScope &scope) {
            // Cut points are not compared, unlike in canWriteBack(): a proxy belongs to the whole
            // video and still fits when segments change.
            if (!scope.videoStore || scope.videoStore->videoPath() != scope.sourcePath)
                return;
            if (!result.outputFiles.isEmpty())
                scope.videoStore->setProxyVideo(result.outputFiles.first());
            // A finished proxy is announced only if its window was hidden. The message is set
            // before the window shows again, so it reappears with its news.
            if (m_isProgressWindowHidden) {
                setCompletionMessage(text("message.proxyReady"));
                setProgressWindowHidden(false);
                bringToFront();
            }
        };
        QCoro::Task<void> following = follow(std::move(stream), scope, onResult);
        co_await following;
    } catch (const CancellationError &) {
    } catch (const KadrelError &error) {
        if (error.errorCase() != KadrelError::Case::userCancelled)
            failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || !isCurrent(scope))
        co_return;
    if (failure && !scope.token.isCancelled()) {
        setErrorMessage(*failure);
        if (m_isProgressWindowHidden) {
            setProgressWindowHidden(false);
            bringToFront();
        }
    }
    // Reached after success and failure alike; the state is ended only if the video is still
    // marked as generating.
    if (scope.videoStore && scope.videoStore->isGeneratingProxy())
        scope.videoStore->markProxyGenerationEnded();
}

// --- Setters ---------------------------------------------------------------------

#define EXPORT_RUNS_SETTER(Name, Member, Type, Signal)                                                                \
    void ExportRuns::Name(Type value)                                                                                  \
    {                                                                                                                  \
        if (Member == value)                                                                                           \
            return;                                                                                                    \
        Member = value;                                                                                                \
        Q_EMIT Signal();                                                                                               \
        Q_EMIT stateChanged();                                                                                         \
    }

// Each generated setter stores first and signals after, so a slot reads the new value, and a slot
// that sets the same value again stops there instead of looping.
EXPORT_RUNS_SETTER(setIsExporting, m_isExporting, bool, isExportingChanged)
EXPORT_RUNS_SETTER(setProgressWindowHidden, m_isProgressWindowHidden, bool, isProgressWindowHiddenChanged)
EXPORT_RUNS_SETTER(setProgressState, m_progressState, const ExportProgressState &, progressStateChanged)
EXPORT_RUNS_SETTER(setLastResult, m_lastResult, const std::optional<ExportResult> &, lastResultChanged)
EXPORT_RUNS_SETTER(setErrorMessage, m_errorMessage, const std::optional<QString> &, errorMessageChanged)
EXPORT_RUNS_SETTER(setCompletionMessage, m_completionMessage, const std::optional<QString> &,
                   completionMessageChanged)
EXPORT_RUNS_SETTER(setCompletionReceipt, m_completionReceipt, const std::optional<ExportReceipt> &,
                   completionReceiptChanged)
EXPORT_RUNS_SETTER(setFailureReceipt, m_failureReceipt, const std::optional<ExportReceipt> &, failureReceiptChanged)

#undef EXPORT_RUNS_SETTER

// An overwrite question holds an action, which has no equality: every
// assignment but none over none is a change.
void ExportRuns::setOverwriteCandidate(const std::optional<OverwriteRequest> &value)
{
    if (!m_overwriteCandidate && !value)
        return;
    m_overwriteCandidate = value;
    Q_EMIT overwriteCandidateChanged();
    Q_EMIT stateChanged();
}
