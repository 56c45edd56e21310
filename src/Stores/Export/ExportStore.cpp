/*
 * Turns an export command into a request, checks it, plans where its files go and hands it to
 * ExportRuns, which carries it out. The begin methods set a pending request; beginPreflight
 * analyses it and either starts at once or leaves a pending preflight with its issues, which
 * confirmPreflight has analysed again before the start. Both ways meet in startPreparedExport,
 * which has the destinations planned on a worker thread and then picks the run by the request's
 * kind. The slow steps are coroutines, so after a wait they test that the store still lives before
 * touching it, and that the work is still wanted, by m_preparation or by an id. Call attach first:
 * without a video store the begin methods do nothing.
 */
#include "Stores/Export/ExportStore.h"

#include "Foundation/AppLog.h"
#include "Foundation/CancellationError.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LocalizationStore.h"
#include "Models/Export/ExportDestinationItem.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/Export/FrameSpan.h"
#include "Models/KadrelError.h"
#include "Planning/ExportDestinationPlanner.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/ExportSpecFolderResolver.h"
#include "Planning/SegmentGroupFolderResolver.h"
#include "Services/Export/CutService.h"
#include "Services/Export/ExportOutputRunner.h"
#include "Services/Export/ExportPreflightChecks.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Export/ExportPreferences.h"
#include "Stores/Export/ExportRuns.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Video/VideoStore.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

namespace {

QString text(const char *key) { return L10n::text(L10nKey(QString::fromLatin1(key))); }
QString text(const char *key, const QList<FormatArg> &arguments)
{
    return L10n::text(L10nKey(QString::fromLatin1(key)), arguments);
}


} // namespace

// The runs are built from the member and not from the parameter, which has been moved from by
// then. This needs m_cutService to be declared before m_runs, as members are initialised in the
// order of their declaration.
ExportStore::ExportStore(std::shared_ptr<CutService> cutService, QObject *parent)
    : QObject(parent)
    , m_cutService(std::move(cutService))
    , m_preferences(new ExportPreferences(this))
    , m_runs(std::make_unique<ExportRuns>(m_cutService))
{
    // The runs' state is the store's: each change is signalled here too,
    // then as a change of the whole state.
    const ExportRuns *runs = m_runs.get();
    connect(runs, &ExportRuns::isExportingChanged, this, &ExportStore::isExportingChanged);
    connect(runs, &ExportRuns::isProgressWindowHiddenChanged, this, &ExportStore::isProgressWindowHiddenChanged);
    connect(runs, &ExportRuns::progressStateChanged, this, &ExportStore::progressStateChanged);
    connect(runs, &ExportRuns::lastResultChanged, this, &ExportStore::lastResultChanged);
    connect(runs, &ExportRuns::errorMessageChanged, this, &ExportStore::errorMessageChanged);
    connect(runs, &ExportRuns::overwriteCandidateChanged, this, &ExportStore::overwriteCandidateChanged);
    connect(runs, &ExportRuns::completionMessageChanged, this, &ExportStore::completionMessageChanged);
    connect(runs, &ExportRuns::completionReceiptChanged, this, &ExportStore::completionReceiptChanged);
    connect(runs, &ExportRuns::failureReceiptChanged, this, &ExportStore::failureReceiptChanged);
    connect(runs, &ExportRuns::stateChanged, this, &ExportStore::stateChanged);
}

// Defined here, where ExportRuns is a complete type, because the unique_ptr that holds it needs
// the full type to delete it.
ExportStore::~ExportStore() = default;

// Call this once for a set of stores: a second call would add the connections again, and each
// change would then be signalled twice. A null store is accepted and simply gets no connections.
void ExportStore::attach(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                         UserPresetStore *presetStore)
{
    m_videoStore = videoStore;
    m_cutPointStore = cutPointStore;
    m_configStore = configStore;
    m_presetStore = presetStore;
    m_runs->attach(videoStore, cutPointStore, presetStore);
    // Batch availability and the proxy flag follow these stores.
    if (videoStore) {
        connect(videoStore, &VideoStore::videoPathChanged, this, &ExportStore::stateChanged);
        connect(videoStore, &VideoStore::isGeneratingProxyChanged, this, &ExportStore::stateChanged);
    }
    if (cutPointStore) {
        connect(cutPointStore, &CutPointStore::cutPointsChanged, this, &ExportStore::stateChanged);
        connect(cutPointStore, &CutPointStore::segmentsChanged, this, &ExportStore::stateChanged);
    }
}

void ExportStore::setBringToFront(std::function<void()> bringToFront)
{
    m_runs->setBringToFront(std::move(bringToFront));
}

// --- Requests ----------------------------------------------------------------

QList<std::pair<CutSegment, SegmentProperties>> ExportStore::segmentPairs() const
{
    QList<std::pair<CutSegment, SegmentProperties>> pairs;
    if (!m_cutPointStore)
        return pairs;
    const QList<CutSegment> cuts = m_cutPointStore->cutSegments();
    const QList<SegmentProperties> &segments = m_cutPointStore->segments();
    // Cuts and properties belong together by position. If the two lists differ in length, say 4
    // cuts and 3 properties, the first 3 pairs are made and the surplus is left out instead of
    // being read past the end.
    const qsizetype n = std::min(cuts.size(), segments.size());
    for (qsizetype i = 0; i < n; ++i)
        pairs.append({cuts.at(i), segments.at(i)});
    return pairs;
}

// Tells whether a batch can be offered, without building the request. One cut point is enough,
// even if every segment is discarded; beginBatchExport then finds no items and shows a message.
bool ExportStore::isBatchExportAvailable() const
{
    if (!m_videoStore || !m_cutPointStore || m_videoStore->videoPath().isEmpty())
        return false;
    if (!m_cutPointStore->cutPoints().isEmpty())
        return true;
    QList<SegmentProperties> kept;
    for (const auto &[segment, properties] : segmentPairs()) {
        if (!properties.isDiscarded)
            kept.append(properties);
    }
    // With no cut points a batch makes sense only for a single kept segment with a choice of its
    // own other than master. A segment set to audio passes; one without settings, which would be
    // exported as master, does not.
    return kept.size() == 1 && kept.first().exportSettings
        && kept.first().exportSettings->type != ExportType::master;
}

// Ids count from 0 and the shown number from 1, so the segment with id 0 gets the name with 1 in
// it.
QString ExportStore::defaultSegmentName(qint64 segmentId) const
{
    return text("message.defaultSegmentName", {segmentId + 1});
}

// Copies what an export needs out of the segment and its properties, so the item does not follow
// later edits; refreshedRequest calls this again to pick those up.
ExportRequestItem ExportStore::makeRequestItem(const CutSegment &segment, const SegmentProperties &properties) const
{
    ExportRequestItem item;
    if (properties.exportSettings) {
        item.settings = *properties.exportSettings;
    } else {
        // A segment without a choice of its own is exported as master.
        item.settings = SegmentExportSettings();
        item.settings.type = ExportType::master;
    }
    // Derived from the settings, so it has to come after they are settled, including the fallback
    // to master above.
    item.spec = specDescriptor(item.settings);
    item.segmentId = segment.id;
    item.groupId = properties.groupId;
    item.start = segment.start;
    item.end = segment.end;
    item.segmentName = properties.name ? *properties.name : defaultSegmentName(segment.id);
    // Stays empty for an unnamed segment, while segmentName is then filled with the default. Code
    // that gets the item can so tell a chosen name from a made-up one.
    item.customName = properties.name;
    item.displayName = m_cutPointStore ? m_cutPointStore->segmentDisplayName(segment.id)
                                       : defaultSegmentName(segment.id);
    item.isAudioOnly = item.settings.type == ExportType::audio;
    return item;
}

// Maps settings to the key and size from which makeDestinationPreview resolves the folder names. A
// user preset without an id cannot be looked up and gets the unknown preset key with no id.
ExportSpecDescriptor ExportStore::specDescriptor(const SegmentExportSettings &settings)
{
    switch (settings.type) {
    case ExportType::custom: return {ExportSpecKey::oneOffCustom(settings.size), settings.size};
    case ExportType::userPreset:
        if (settings.presetId)
            return {ExportSpecKey::template_(*settings.presetId), settings.size};
        return {ExportSpecKey::unknownPreset(std::nullopt), settings.size};
    case ExportType::builtinPreset: return {ExportSpecKey::builtinPreset(settings.presetId), settings.size};
    case ExportType::unknownPreset:
        // The id that was not recognised comes first, then presetId. If both are empty the key
        // carries no id.
        return {ExportSpecKey::unknownPreset(settings.unrecognizedPresetId ? settings.unrecognizedPresetId
                                                                           : settings.presetId),
                settings.size};
    // Sound has no picture size, so a size left in the settings is not passed on.
    case ExportType::audio: return {ExportSpecKey::type(ExportType::audio), std::nullopt};
    case ExportType::master:
    case ExportType::proxy: return {ExportSpecKey::type(settings.type), settings.size};
    }
    // Reached only by a value that no case names. The switch has no default, which lets a compiler
    // that checks switches point out a newly added type.
    return {ExportSpecKey::type(settings.type), settings.size};
}

// Tells whether the preset that the settings refer to can no longer be found; makePreflightIssues
// passes the answer to the checks. Settings kept in raw form count as lost whatever their type.
bool ExportStore::isLostPreset(const SegmentExportSettings &settings) const
{
    if (settings.preservedRawSettings)
        return true;
    switch (settings.type) {
    case ExportType::userPreset:
        // Without an attached preset store nothing can be looked up, so each user preset then
        // counts as lost.
        return !settings.presetId || !m_presetStore || !m_presetStore->get(*settings.presetId);
    case ExportType::builtinPreset:
        return !settings.presetId || !ExportPresetCatalog::spec(*settings.presetId);
    default: return false;
    }
}

// The common gate of the begin methods; false means that the caller must return without doing
// anything. A missing store or a busy state is refused silently, while a missing video or an empty
// batch is shown as an error.
bool ExportStore::openBegin(bool needsCutPoints, bool isBatch)
{
    if (!m_videoStore || (needsCutPoints && !m_cutPointStore))
        return false;
    if (m_videoStore->videoPath().isEmpty()) {
        m_runs->showError(text("message.needVideo"));
        return false;
    }
    if (isBatch && !isBatchExportAvailable()) {
        m_runs->showError(text("segmentList.noExportableBatch"));
        return false;
    }
    // Tested last, so a missing video is reported even while a run is on. A pending request blocks
    // as well: it has to be cancelled or started before another one can be made.
    if (isExporting() || m_isPreparingExport || m_pendingRequest)
        return false;
    return true;
}

// Gives 0 while there is no video store or no probed information, so what takes this rate has to
// cope with 0.
double ExportStore::sourceFrameRate() const
{
    const std::optional<VideoInfo> info = m_videoStore ? m_videoStore->videoInfo() : std::nullopt;
    return info ? info->frameRate : 0;
}

// True means refused, with the message already shown, so the caller only has to return.
// m_cutPointStore is used without a test: call this after openBegin has been passed with
// needsCutPoints set.
bool ExportStore::refuseShorterThanFrame(const CutSegment &segment)
{
    if (FrameSpan::holdsAFrame(segment.start, segment.end, sourceFrameRate()))
        return false;
    m_runs->showError(
        L10n::text(L10nPlatformKeys::Export::shorterThanFrame, {m_cutPointStore->segmentDisplayName(segment.id)}));
    return true;
}

// Sorts the segments into three groups. Of five segments with one discarded and one shorter than a
// frame, three become items, one goes to skippedItems and the discarded one appears nowhere.
ExportRequest ExportStore::makeBatchRequest() const
{
    ExportRequest request;
    request.kind = ExportRequestKind::batch();
    const double frameRate = sourceFrameRate();
    for (const auto &[segment, properties] : segmentPairs()) {
        if (properties.isDiscarded)
            continue;
        ExportRequestItem item = makeRequestItem(segment, properties);
        if (FrameSpan::holdsAFrame(segment.start, segment.end, frameRate))
            request.items.append(std::move(item));
        else
            request.skippedItems.append(std::move(item));
    }
    // The flags are taken from the items that will run; skipped ones have no say. hasAudio decides
    // whether specNamingContext probes for the extension of the sound file.
    for (const ExportRequestItem &item : std::as_const(request.items)) {
        request.hasGroupedSegments = request.hasGroupedSegments || item.groupId.has_value();
        request.hasAudio = request.hasAudio || item.isAudioOnly;
    }
    return request;
}

void ExportStore::beginBatchExport()
{
    if (!openBegin(true, true))
        return;
    // The items copy the segments' settings, so the refresh has to come before the request is
    // made.
    m_cutPointStore->refreshTemplateExportSettings();
    const ExportRequest request = makeBatchRequest();
    if (request.items.isEmpty()) {
        // Said, never an empty run.
        m_runs->showError(request.skippedItems.isEmpty()
                              ? text("reason.noExportableSegments")
                              : L10n::text(L10nPlatformKeys::Export::shorterThanFrame,
                                           {request.skippedItems.first().displayName}));
        return;
    }
    setPendingRequest(request);
}

// Takes a position in the segment list, not a segment's id.
void ExportStore::beginSegmentExport(int segmentIndex)
{
    if (!openBegin(true, false))
        return;
    m_cutPointStore->refreshTemplateExportSettings();
    const QList<CutSegment> cuts = m_cutPointStore->cutSegments();
    // Both lists are read at this index and may differ in length, so it is checked against each of
    // them.
    if (segmentIndex < 0 || segmentIndex >= cuts.size() || segmentIndex >= m_cutPointStore->segments().size()) {
        m_runs->showError(text("message.segmentNotFound"));
        return;
    }
    if (refuseShorterThanFrame(cuts.at(segmentIndex)))
        return;
    ExportRequest request;
    request.kind = ExportRequestKind::segment(segmentIndex);
    request.items = {makeRequestItem(cuts.at(segmentIndex), m_cutPointStore->segments().at(segmentIndex))};
    request.hasGroupedSegments = request.items.first().groupId.has_value();
    request.hasAudio = request.items.first().isAudioOnly;
    setPendingRequest(request);
}

// Builds the item by hand with new settings of the audio type. The segment's own export choice is
// neither used nor changed, so no template refresh is needed first.
void ExportStore::beginSegmentAudioExport(int segmentIndex)
{
    if (!openBegin(true, false))
        return;
    const QList<CutSegment> cuts = m_cutPointStore->cutSegments();
    if (segmentIndex < 0 || segmentIndex >= cuts.size() || segmentIndex >= m_cutPointStore->segments().size()) {
        m_runs->showError(text("message.segmentNotFound"));
        return;
    }
    const CutSegment &segment = cuts.at(segmentIndex);
    // An empty range would be read as "to the end of the file".
    if (refuseShorterThanFrame(segment))
        return;
    const SegmentProperties &properties = m_cutPointStore->segments().at(segmentIndex);
    ExportRequestItem item;
    item.segmentId = segment.id;
    item.groupId = properties.groupId;
    item.settings = SegmentExportSettings();
    item.settings.type = ExportType::audio;
    item.spec = ExportSpecDescriptor{ExportSpecKey::type(ExportType::audio), std::nullopt};
    item.start = segment.start;
    item.end = segment.end;
    item.segmentName = properties.name ? *properties.name : defaultSegmentName(segment.id);
    item.customName = properties.name;
    item.displayName = m_cutPointStore->segmentDisplayName(segment.id);
    item.isAudioOnly = true;
    ExportRequest request;
    request.kind = ExportRequestKind::segmentAudio(segmentIndex);
    request.items = {item};
    request.hasGroupedSegments = item.groupId.has_value();
    request.hasAudio = true;
    setPendingRequest(request);
}

// This request has no items on purpose. makePreflightIssues returns early for it and runPlanning
// starts it from the plan alone, so an empty item list is not an error for this kind.
void ExportStore::beginWholeAudioExport()
{
    if (!openBegin(false, false))
        return;
    ExportRequest request;
    request.kind = ExportRequestKind::wholeAudio();
    request.hasAudio = true;
    setPendingRequest(request);
}

// An analysis still running finds its request gone when it returns, clears its flag and ends. A
// planning already under way is not stopped by this, since it works on its own copy of the
// request; cancelExport stops it.
void ExportStore::cancelPendingExport()
{
    setPendingRequest(std::nullopt);
    setPendingPreflight(std::nullopt);
}

// Keeps the pending request, so that beginPreflight can be called again for it, for instance with
// other options.
void ExportStore::cancelPreflight() { setPendingPreflight(std::nullopt); }

// Builds the request again from what the stores hold now, so that settings changed during the
// preflight take effect. Where that is not possible the request is returned as it came.
ExportRequest ExportStore::refreshedRequest(const ExportRequest &request) const
{
    if (!m_cutPointStore)
        return request;
    switch (request.kind.kind) {
    case ExportRequestKind::Case::segment: {
        // Used as a position in the segment list, which is what beginSegmentExport put into the
        // kind, and checked again because segments may have gone since.
        const qint64 index = request.kind.segmentId;
        const QList<CutSegment> cuts = m_cutPointStore->cutSegments();
        if (index < 0 || index >= cuts.size() || index >= m_cutPointStore->segments().size())
            return request;
        ExportRequest out;
        out.kind = request.kind;
        out.items = {makeRequestItem(cuts.at(index), m_cutPointStore->segments().at(index))};
        out.hasGroupedSegments = out.items.first().groupId.has_value();
        out.hasAudio = out.items.first().isAudioOnly;
        return out;
    }
    case ExportRequestKind::Case::batch: {
        ExportRequest out = makeBatchRequest();
        out.kind = request.kind;
        // If the segments changed so that nothing could be exported any more, the old request is
        // kept instead of one without items.
        if (out.items.isEmpty())
            return request;
        return out;
    }
    case ExportRequestKind::Case::segmentAudio:
    case ExportRequestKind::Case::wholeAudio: return request;
    }
    return request;
}

// --- Preflight flow ------------------------------------------------------------

void ExportStore::beginPreflight(const ExportDestinationOptions &options)
{
    if (!m_pendingRequest || isExporting() || m_isPreparingExport)
        return;
    // Set before the coroutine starts, so that a second call during the analysis is turned away by
    // the test above.
    setIsPreparingExport(true);
    // A QCoro task starts at once and runs up to its first wait inside this call. The coroutine
    // then carries on without the task object, which may go out of scope here.
    QCoro::Task<void> detached = runPreflight(*m_pendingRequest, options);
}

// The parameters are taken by value because the caller passes the pending request itself, which
// can be replaced or cleared while this coroutine waits; the copies live in its frame.
QCoro::Task<void> ExportStore::runPreflight(ExportRequest request, ExportDestinationOptions options)
{
    QPointer<ExportStore> self(this);
    // Marks this preparation as the current one. If it takes 4 and cancelExport raises the counter
    // to 5 during the wait, the comparison below fails and nothing more is touched.
    const quint64 preparation = ++m_preparation;
    QCoro::Task<QList<ExportPreflightIssue>> analysing = makePreflightIssues(request);
    QList<ExportPreflightIssue> issues = co_await analysing;
    if (!self)
        co_return;
    // A cancel meanwhile has already reset the flag and owns the state now.
    if (preparation != m_preparation)
        co_return;
    // Has to be cleared before startPreparedExport, which returns at once while the flag is set.
    setIsPreparingExport(false);
    // cancelPendingExport does not raise the counter, so a dropped or replaced request is
    // recognised here by its id.
    if (!m_pendingRequest || m_pendingRequest->id != request.id)
        co_return;
    if (issues.isEmpty()) {
        startPreparedExport(request, options);
        co_return;
    }
    // With issues to show, the request stays pending beside the preflight until the user confirms
    // or cancels.
    ExportPreflightRequest preflight;
    preflight.request = request;
    preflight.options = options;
    preflight.issues = issues;
    setPendingPreflight(preflight);
}

// Does nothing while a blocking issue is unresolved. Even then the old findings are not relied on:
// the request is rebuilt from the current settings and analysed once more.
void ExportStore::confirmPreflight()
{
    if (!m_pendingPreflight || !m_pendingPreflight->unresolvedBlockingIssues().isEmpty())
        return;
    if (m_isRecheckingPreflight || isExporting() || m_isPreparingExport)
        return;
    const ExportRequest refreshed = refreshedRequest(m_pendingPreflight->request);
    // The recheck has a flag of its own and is tied to the preflight's id, not to m_preparation.
    // Clearing the pending preflight, as cancelExport does, is therefore what makes its result
    // void; the flag is cleared when the analysis ends.
    setIsRecheckingPreflight(true);
    QCoro::Task<void> detached = runRecheck(refreshed, m_pendingPreflight->id);
}

QCoro::Task<void> ExportStore::runRecheck(ExportRequest refreshed, QUuid preflightId)
{
    QPointer<ExportStore> self(this);
    QCoro::Task<QList<ExportPreflightIssue>> analysing = makePreflightIssues(refreshed);
    QList<ExportPreflightIssue> issues = co_await analysing;
    if (!self)
        co_return;
    setIsRecheckingPreflight(false);
    if (!m_pendingPreflight || m_pendingPreflight->id != preflightId)
        co_return;
    // Only blocking issues hold the export back now. Others, even ones that have newly appeared,
    // do not bring the preflight up again.
    const bool blocking = std::any_of(issues.cbegin(), issues.cend(), [](const ExportPreflightIssue &issue) {
        return issue.severity == ExportPreflightSeverity::blocking;
    });
    if (blocking) {
        // The same preflight is shown again with the new findings. The marks of adjusted segments
        // are dropped because they answered the old issues, and the pending request is set as well
        // so that both hold the same one.
        ExportPreflightRequest updated = *m_pendingPreflight;
        updated.issues = issues;
        updated.adjustedSegmentIds.clear();
        updated.request = refreshed;
        setPendingPreflight(updated);
        setPendingRequest(refreshed);
        co_return;
    }
    // Copied first, as the options live in the pending preflight that is cleared two lines on.
    const ExportDestinationOptions options = m_pendingPreflight->options;
    setPendingRequest(refreshed);
    setPendingPreflight(std::nullopt);
    startPreparedExport(refreshed, options);
}

// Marks the segment as adjusted and rebuilds the request, but runs no checks: the listed issues
// stay as they were until confirmPreflight has them analysed again.
void ExportStore::notePreflightSettingsChanged(qint64 segmentId)
{
    if (!m_pendingPreflight)
        return;
    ExportPreflightRequest updated = *m_pendingPreflight;
    updated.adjustedSegmentIds.insert(segmentId);
    updated.request = refreshedRequest(updated.request);
    setPendingPreflight(updated);
    setPendingRequest(updated.request);
}

// Collects the issues in a fixed order: skipped segments, a clock jump, shortened names, then the
// checks of each item. It changes no state of the store, so runPreflight and runRecheck can both
// use it and decide for themselves what to do with the list.
QCoro::Task<QList<ExportPreflightIssue>> ExportStore::makePreflightIssues(ExportRequest request)
{
    QList<ExportPreflightIssue> out;
    for (const ExportRequestItem &item : std::as_const(request.skippedItems))
        out.append(ExportPreflightChecks::shorterThanFrameIssue(item));
    if (!m_videoStore)
        co_return out;
    // The whole file's sound, which has no items, ends at the jump too.
    if (std::optional<ExportPreflightIssue> jump = ExportPreflightChecks::clockJumpIssue(m_videoStore->frameIndex()))
        out.append(std::move(*jump));
    if (request.items.isEmpty())
        co_return out;
    QPointer<ExportStore> self(this);
    // The coroutine holds its own share of the service, so the service outlives a wait during
    // which the store is deleted. The path is copied for the same reason.
    std::shared_ptr<CutService> service = m_cutService;
    const QString path = m_videoStore->videoPath();
    // A failed probe leaves the facts unknown; the checks that need none
    // (settings that cannot run, a missing hardware encoder) still apply.
    const std::optional<VideoInfo> videoInfo = m_videoStore->videoInfo();
    // Points into the local copy above, which stays in the coroutine's frame across the waits. A
    // pointer into a temporary would dangle.
    const VideoInfo *info = videoInfo ? &*videoInfo : nullptr;

    const bool anyEncoded = std::any_of(request.items.cbegin(), request.items.cend(), [](const ExportRequestItem &i) {
        return !ExportTypes::isStreamOrSpecialExport(i.settings.type);
    });
    QString audioCodec;
    // The file is probed only if at least one item is encoded, and once for the whole request.
    // Otherwise audioCodec stays empty and the facts below fall back to the open video's codec
    // name.
    if (!path.isEmpty() && anyEncoded) {
        QCoro::Task<QString> probing = service->audioCodec(path);
        audioCodec = co_await probing;
        if (!self)
            co_return out;
    }
    // Every output's name fits a file system before anything runs: one that
    // would not is shortened by the planner, and said so here.
    const QString namePrefix =
        ExportOutputRunner::namePrefix(m_cutPointStore ? m_cutPointStore->segmentPrefix() : QString(), path);
    // Only a batch passes a number, counted from 1 in the order of the items: the first item, i =
    // 0, gets 1. Skipped segments are not in this list and take no number.
    const bool numbered = request.kind.kind == ExportRequestKind::Case::batch;
    for (qsizetype i = 0; i < request.items.size(); ++i) {
        ExportPreflightChecks::Facts facts;
        facts.videoInfo = info;
        // What the open video's probe said, where nothing was asked again.
        facts.sourceAudioCodec = audioCodec.isEmpty() && info ? info->audioCodecName : audioCodec;
        const std::optional<qint64> number = numbered ? std::optional<qint64>(i + 1) : std::nullopt;
        if (auto shortened = ExportPreflightChecks::shortenedNameIssue(request.items.at(i), namePrefix, number, facts))
            out.append(std::move(*shortened));
    }
    // A copy is checked as well: what it converts or leaves out of the
    // source's tracks, and a picture its container cannot hold.
    for (const ExportRequestItem &item : std::as_const(request.items)) {
        ExportPreflightChecks::Facts facts;
        facts.videoInfo = info;
        facts.sourceAudioCodec = audioCodec.isEmpty() && info ? info->audioCodecName : audioCodec;
        facts.isLostPreset = isLostPreset(item.settings);
        // Asked only for settings that need it, and for one item after another. The store may be
        // deleted during any of these waits, so it is tested after each.
        if (ExportPreflightChecks::needsHardwareCheck(item.settings, info, audioCodec)) {
            QCoro::Task<bool> asking = service->isHardwareAvailable(item.settings, videoInfo);
            facts.hardwareAvailable = co_await asking;
            if (!self)
                co_return out;
        }
        out.append(ExportPreflightChecks::issues(item, facts));
    }
    co_return out;
}

// The arguments are references and the pending members are cleared before they are last read. Pass
// copies, as both callers do; a reference into a pending member would be left dangling.
void ExportStore::startPreparedExport(const ExportRequest &request, const ExportDestinationOptions &options)
{
    if (isExporting() || m_isPreparingExport)
        return;
    setPendingRequest(std::nullopt);
    setPendingPreflight(std::nullopt);
    setIsPreparingExport(true);
    // A new number makes any earlier preparation stale. It is handed on, so runPlanning compares
    // with this value and does not draw one itself.
    const quint64 preparation = ++m_preparation;
    QCoro::Task<void> detached = runPlanning(request, options, preparation);
}

// Waits for the plan and then starts the run that fits the request's kind. The two segment kinds
// need an item to start; the whole file's sound needs only the plan.
QCoro::Task<void> ExportStore::runPlanning(ExportRequest request, ExportDestinationOptions options,
                                           quint64 preparation)
{
    QPointer<ExportStore> self(this);
    QCoro::Task<ExportDestinationPreview> planning = makeDestinationPreview(request, options);
    const ExportDestinationPreview preview = co_await planning;
    if (!self)
        co_return;
    // Cancelled while planning: the run never starts.
    if (preparation != m_preparation)
        co_return;
    setIsPreparingExport(false);
    const ExportDestinationPlan &plan = preview.plan;
    switch (request.kind.kind) {
    case ExportRequestKind::Case::segment:
        if (!request.items.isEmpty())
            m_runs->startSegmentExport(request.items.first(), plan, false);
        break;
    case ExportRequestKind::Case::segmentAudio:
        if (!request.items.isEmpty())
            m_runs->startSegmentAudioExport(request.items.first(), plan, false);
        break;
    case ExportRequestKind::Case::batch: m_runs->startBatchExport(request, plan, OutputReplacement()); break;
    case ExportRequestKind::Case::wholeAudio: m_runs->startWholeAudioExport(plan, false); break;
    }
}

// --- Destination preview -------------------------------------------------------

QString ExportStore::defaultBaseDirectory() const
{
    if (!m_videoStore || m_videoStore->videoPath().isEmpty())
        return QDir::homePath();
    return QFileInfo(m_videoStore->videoPath()).absolutePath();
}

QString ExportStore::videoBaseName() const
{
    if (!m_videoStore)
        return {};
    // Only the last suffix is dropped: clip.final.mp4 gives clip.final.
    return QFileInfo(m_videoStore->videoPath()).completeBaseName();
}

// Gathers what the folder names depend on from the stores into one plain value, so that the worker
// thread in makeDestinationPreview needs no store.
QCoro::Task<ExportSpecNamingContext> ExportStore::specNamingContext(ExportRequest request)
{
    QPointer<ExportStore> self(this);
    ExportSpecNamingContext context;
    // Stands for an extension that is not known. It is kept when there is no sound or no video,
    // and the test after the probe takes the same word as a failure.
    context.audioExtension = QStringLiteral("audio");
    if (request.hasAudio && m_videoStore && !m_videoStore->videoPath().isEmpty()) {
        const QString path = m_videoStore->videoPath();
        // One answer is remembered, together with the path it belongs to, so opening another video
        // leads to a new probe.
        if (m_audioExtensionPath == path && !m_audioExtension.isEmpty()) {
            context.audioExtension = m_audioExtension;
        } else {
            std::shared_ptr<CutService> service = m_cutService;
            QCoro::Task<QString> probing = service->audioFileExtension(path);
            context.audioExtension = co_await probing;
            if (!self)
                co_return context;
            // A failed probe is not remembered: the next preview asks again.
            if (context.audioExtension != QStringLiteral("audio")) {
                m_audioExtensionPath = path;
                m_audioExtension = context.audioExtension;
            }
        }
    }
    // The master folder is named after the container the copies are written
    // in (a Matroska or MPEG-TS source is copied into MP4), not the source's.
    if (m_videoStore) {
        const std::optional<VideoInfo> info = m_videoStore->videoInfo();
        // There is one master folder name for the whole request. It follows the first item of the
        // master type, or the default master settings if there is none.
        SegmentExportSettings master = *ExportParamsBuilder::buildPresetExportParams(ExportType::master, nullptr);
        for (const ExportRequestItem &item : std::as_const(request.items)) {
            if (item.settings.type == ExportType::master) {
                master = item.settings;
                break;
            }
        }
        context.masterExtension = rawValue(ExportParamsBuilder::resolvedOutputContainer(master, info ? &*info : nullptr));
    }
    if (m_presetStore) {
        for (const UserExportPreset &preset : m_presetStore->presets()) {
            // Size and folder name are entered only for presets that have them, while the order
            // takes in each preset. An id in the order may therefore be missing from the other
            // two.
            if (preset.size)
                context.templateSizes.insert(preset.id, *preset.size);
            if (preset.exportFolderName)
                context.templateFolderNames.insert(preset.id, *preset.exportFolderName);
            context.templateOrder.append(preset.id);
        }
    }
    // The shorter side does not depend on orientation: 1920 by 1080 and 1080 by 1920 both give
    // 1080.
    if (m_videoStore && m_videoStore->videoInfo())
        context.sourceShortEdge = std::min(m_videoStore->videoInfo()->width, m_videoStore->videoInfo()->height);
    if (m_configStore) {
        const QMap<QString, QString> names = m_configStore->exportSpecFolderNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            context.configuredTypeNames.insert(it.key(), it.value());
    }
    co_return context;
}

QCoro::Task<ExportDestinationPreview> ExportStore::makeDestinationPreview(ExportRequest request,
                                                                          ExportDestinationOptions options)
{
    QPointer<ExportStore> self(this);
    QCoro::Task<ExportSpecNamingContext> gathering = specNamingContext(request);
    const ExportSpecNamingContext context = co_await gathering;
    // Read here, before the worker starts, and captured by value. If the store was deleted during
    // the wait the defaults stand in, and runPlanning then drops the preview.
    const QList<SegmentGroupSetting> groups =
        (self && self->m_configStore) ? self->m_configStore->segmentGroups() : SegmentGroupSetting::defaults();
    // Naming and planning a large request is done off the interface thread.
    QFuture<ExportDestinationPreview> planning = QtConcurrent::run([request, options, context, groups] {
        QList<ExportSpecDescriptor> descriptors;
        QList<ExportDestinationItem> items;
        descriptors.reserve(request.items.size());
        items.reserve(request.items.size());
        for (const ExportRequestItem &item : request.items) {
            // An item without a spec adds no descriptor and keeps its key unset, but it is still
            // planned. The two lists can therefore differ in length and must not be matched by
            // position.
            if (item.spec)
                descriptors.append(*item.spec);
            ExportDestinationItem destination;
            destination.segmentId = item.segmentId;
            destination.groupId = item.groupId;
            if (item.spec)
                destination.specKey = item.spec->key;
            items.append(destination);
        }
        ExportDestinationPreview preview;
        // The names are resolved for all descriptors together and before the plan, which takes
        // them as input.
        preview.specFolderNames = ExportSpecFolderResolver::resolvedNames(descriptors, context);
        const QHash<QString, QString> groupNames = SegmentGroupFolderResolver::folderNames(groups);
        preview.plan = ExportDestinationPlanner::makePlan(options, groupNames, preview.specFolderNames, items);
        return preview;
    });
    // The coroutine waits for the worker without blocking the interface thread. No member is used
    // after this, so the store need not be tested again.
    ExportDestinationPreview preview = co_await planning;
    co_return preview;
}

// --- Progress control ------------------------------------------------------------

void ExportStore::hideProgressWindow()
{
    // Only the window goes: the run carries on, and showProgressWindow brings the window back.
    m_runs->setProgressWindowHidden(true);
    qCInfo(AppLog::exportLog) << "导出进度窗口转入后台";
}

void ExportStore::showProgressWindow() { m_runs->setProgressWindowHidden(false); }

// Ends whatever stage the export is in, be it a pending request, an analysis, a planning or a run,
// so it can be called without asking first which one it is.
void ExportStore::cancelExport()
{
    // From here on the cancelled run is stale: its last events and its end
    // touch nothing, and a planning under way never starts its run.
    m_runs->dismissCompletion();
    // Old messages are dismissed before the cancel; done afterwards, this would also take away the
    // card that the cancel may put up.
    m_runs->dismissError();
    // A batch's outputs finished before the cancel are then listed on the error card.
    m_runs->cancel();
    ++m_preparation;
    setPendingRequest(std::nullopt);
    setPendingPreflight(std::nullopt);
    // The raised counter makes a waiting runPreflight or runPlanning return before it clears the
    // flag, so it has to be cleared here. Otherwise each later export would be refused as busy.
    setIsPreparingExport(false);
    m_runs->setProgressWindowHidden(false);
    // The cancelled run no longer reports its end, so the proxy mark in the video store is taken
    // back here.
    if (m_videoStore && m_videoStore->isGeneratingProxy())
        m_videoStore->markProxyGenerationEnded();
    qCInfo(AppLog::exportLog) << "用户取消导出";
}

void ExportStore::dismissError() { m_runs->dismissError(); }

void ExportStore::dismissCompletion() { m_runs->dismissCompletion(); }

void ExportStore::confirmOverwrite() { m_runs->confirmOverwrite(); }

void ExportStore::cancelOverwrite() { m_runs->cancelOverwrite(); }

// Goes straight to the runs, with no pending request, preflight or destination plan.
void ExportStore::generateProxy()
{
    if (!m_videoStore)
        return;
    if (m_videoStore->videoPath().isEmpty()) {
        m_runs->showError(text("message.needVideo"));
        return;
    }
    // Neither beside a run nor while one is being prepared.
    if (isExporting() || m_isPreparingExport || m_isRecheckingPreflight)
        return;
    m_runs->startProxy();
}

bool ExportStore::isGeneratingProxy() const { return m_videoStore && m_videoStore->isGeneratingProxy(); }

// The callback follows changes of the store and of the runs alike, and one action can call it
// several times, as each setter signals by itself. The connection ends when context is destroyed
// or when the returned handle is disconnected.
QMetaObject::Connection ExportStore::observe(QObject *context, std::function<void()> onChange)
{
    return connect(this, &ExportStore::stateChanged, context, [onChange = std::move(onChange)] { onChange(); });
}

// --- Setters ---------------------------------------------------------------------

#define EXPORT_STORE_SETTER(Name, Member, Type, Signal)                                                               \
    void ExportStore::Name(Type value)                                                                                 \
    {                                                                                                                  \
        if (Member == value)                                                                                           \
            return;                                                                                                    \
        Member = value;                                                                                                \
        Q_EMIT Signal();                                                                                               \
        Q_EMIT stateChanged();                                                                                         \
    }

// Setting an equal value signals nothing. Otherwise the member is assigned before the signals go
// out, so a slot already reads the new value, and the specific signal comes before stateChanged.
EXPORT_STORE_SETTER(setPendingRequest, m_pendingRequest, const std::optional<ExportRequest> &, pendingRequestChanged)
EXPORT_STORE_SETTER(setIsRecheckingPreflight, m_isRecheckingPreflight, bool, isRecheckingPreflightChanged)
EXPORT_STORE_SETTER(setIsPreparingExport, m_isPreparingExport, bool, isPreparingExportChanged)

#undef EXPORT_STORE_SETTER

// Preflights compare by content (the same id may carry new issues or marks).
void ExportStore::setPendingPreflight(const std::optional<ExportPreflightRequest> &value)
{
    // The comparison of has_value comes first: past it both are empty or both are set, so the
    // pending preflight is dereferenced only when it holds a value.
    const bool same = m_pendingPreflight.has_value() == value.has_value()
        && (!value
            || (m_pendingPreflight->id == value->id && m_pendingPreflight->request == value->request
                && m_pendingPreflight->options == value->options && m_pendingPreflight->issues == value->issues
                && m_pendingPreflight->adjustedSegmentIds == value->adjustedSegmentIds));
    if (same)
        return;
    m_pendingPreflight = value;
    Q_EMIT pendingPreflightChanged();
    Q_EMIT stateChanged();
}
