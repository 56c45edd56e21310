/*
 * Turns gestures in the segment list into edits of the cut-point store and calls to the export
 * requester, and keeps the panel's passing state in optionals whose changes are announced by
 * signals. The list model built in the constructor reads the seam state through a callback, so
 * that state is assigned before the model is told to repaint. A merge takes two steps:
 * requestMerge records the seam and its time, and confirmMerge checks both again before the cut
 * point goes. Signals from the model and the store flow back to drop a stale seam highlight,
 * announce export availability and scroll to the active segment.
 */
#include "Stores/Segment/SegmentListController.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Root.h"
#include "Localization/L10nKeys/SegmentList.h"
#include "Planning/ExportParamsBuilder.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Segment/SegmentExportRequester.h"
#include "Stores/Segment/SegmentListModel.h"

namespace Keys = L10nKeys::SegmentList;

// Direction -1 absorbs the upper segment into the later one, hence the forward wording;
// requestMerge lets only 1 and -1 through, so the other branch means 1.
QString SegmentListController::DeleteConfirmation::message() const
{
    return L10n::text(direction == -1 ? Keys::mergeForward : Keys::mergeBackward, {mergedName, retainedName});
}

SegmentListController::SegmentListController(CutPointStore *cutPointStore, CutPointPlayback *video, QObject *parent)
    : QObject(parent)
    , m_cuts(cutPointStore)
    , m_video(video)
{
    // The callback hands out the member itself, so the model reads the current interaction
    // whenever it asks. The explicit return type matters: a deduced one would return a copy.
    m_model = new SegmentListModel(
        m_cuts, [this]() -> const std::optional<SegmentSeamInteraction> & { return m_seamInteraction; }, this);
    // Baseline for onSegmentCountMaybeChanged, which reacts only when the count differs from this
    // value.
    m_segmentCount = m_model->segmentCount();
    connect(m_model, &SegmentListModel::segmentCountChanged, this, &SegmentListController::onSegmentCountMaybeChanged);
    connect(m_model, &SegmentListModel::modelReset, this, &SegmentListController::onSegmentCountMaybeChanged);
    connect(m_cuts, &CutPointStore::lastActiveSegmentIndexChanged, this,
            &SegmentListController::onLastActiveSegmentChanged);
    // The model connected its refresh to these two signals in its own constructor, and Qt runs
    // direct slots in connection order. So the model's segment count is already new when a
    // listener of exportAvailabilityChanged asks hasExportableSegment.
    connect(m_cuts, &CutPointStore::cutPointsChanged, this, &SegmentListController::exportAvailabilityChanged);
    connect(m_cuts, &CutPointStore::segmentsChanged, this, &SegmentListController::exportAvailabilityChanged);
}

SegmentListController::~SegmentListController()
{
    // The observer's callback captures this object, so it is cut off before the members go.
    QObject::disconnect(m_exportConnection);
}

void SegmentListController::setExportRequester(SegmentExportRequester *requester)
{
    if (m_export == requester)
        return;
    // The old requester must stop reporting before the pointer changes. Disconnecting an empty or
    // already ended connection does nothing, so the first call needs no special case.
    QObject::disconnect(m_exportConnection);
    m_export = requester;
    if (m_export)
        m_exportConnection = m_export->observe(this, [this] { Q_EMIT exportAvailabilityChanged(); });
    Q_EMIT exportAvailabilityChanged();
}

void SegmentListController::setPresetStore(UserPresetStore *presetStore)
{
    // Held in a QPointer, which turns null if the store is destroyed; savePresetAndApply depends
    // on that.
    m_presets = presetStore;
}

bool SegmentListController::isVideoOpen() const
{
    return m_video && !m_video->videoPath().isEmpty();
}

// ---------------------------------------------------------------- rows

void SegmentListController::jump(double time, bool skip)
{
    // cancelRename itself writes no name to the store; it only ends the edit.
    if (m_renamingSegmentId)
        cancelRename();
    m_cuts->goToCutPoint(time, skip);
}

void SegmentListController::beginRename(int segmentId)
{
    // There is no test for the same segment: a second request on a row already being renamed still
    // gets a fresh token and a signal, so the two requests can be told apart.
    m_renamingSegmentId = segmentId;
    m_renameFocusToken = QUuid::createUuid();
    Q_EMIT renameChanged();
}

void SegmentListController::commitRename(int segmentId, const QString &name)
{
    // Only spaces and tabs: a name never spans lines anyway.
    qsizetype from = 0;
    qsizetype to = name.size();
    // The separator category covers the ordinary space and others such as the no-break space; a
    // tab is a control character and needs its own test.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    // The from < to bound stops both scans on a blank name: for two spaces, from reaches 2, to
    // stays 2, and mid(2, 0) is empty, which becomes a null name below.
    while (from < to && blank(name[from]))
        ++from;
    while (to > from && blank(name[to - 1]))
        --to;
    const QString trimmed = name.mid(from, to - from);
    m_cuts->setSegmentName(segmentId, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    // Also the normal end of an edit. It comes after the store is written, so listeners of
    // renameChanged find the new name there.
    cancelRename();
}

void SegmentListController::cancelRename()
{
    if (!m_renamingSegmentId && !m_renameFocusToken)
        return;
    m_renamingSegmentId.reset();
    m_renameFocusToken.reset();
    Q_EMIT renameChanged();
}

void SegmentListController::handleExportSegment(int segmentId)
{
    // A missing video is reported to the user, while a missing requester is passed over silently.
    if (!isVideoOpen()) {
        setExportError(L10n::text(Keys::needVideo));
        return;
    }
    if (m_export)
        m_export->beginSegmentExport(segmentId);
}

void SegmentListController::handleExtractSegmentAudio(int segmentId)
{
    if (!isVideoOpen()) {
        setExportError(L10n::text(Keys::needVideo));
        return;
    }
    if (m_export)
        m_export->beginSegmentAudioExport(segmentId);
}

void SegmentListController::openCustomParams(int segmentId)
{
    if (m_customParamsTarget == segmentId)
        return;
    m_customParamsTarget = segmentId;
    Q_EMIT customParamsTargetChanged();
}

void SegmentListController::closeCustomParams()
{
    if (!m_customParamsTarget)
        return;
    m_customParamsTarget.reset();
    Q_EMIT customParamsTargetChanged();
}

void SegmentListController::setGroupPickerOpen(int segmentId, bool open)
{
    if (open) {
        if (m_groupPickerSegmentId == segmentId)
            return;
        m_groupPickerSegmentId = segmentId;
    } else {
        if (m_groupPickerSegmentId != segmentId)
            return;
        m_groupPickerSegmentId.reset();
    }
    Q_EMIT groupPickerChanged();
}

std::optional<SegmentExportSettings> SegmentListController::customParamsDefaults(int segmentId) const
{
    const QList<SegmentProperties> &segments = m_cuts->segments();
    // The id is used as the index here, and the bounds are tested before the element is read.
    if (segmentId < 0 || segmentId >= segments.size() || !segments[segmentId].exportSettings)
        return std::nullopt;
    const SegmentExportSettings &settings = *segments[segmentId].exportSettings;
    if (ExportTypes::isStreamOrSpecialExport(settings.type) || settings.type == ExportType::unknownPreset
        || settings.preservedRawSettings)
        return std::nullopt;
    return settings;
}

std::optional<double> SegmentListController::segmentDuration(int segmentId) const
{
    for (const CutSegment &segment : m_model->segments()) {
        if (segment.id == segmentId)
            return segment.duration;
    }
    return std::nullopt;
}

void SegmentListController::applyCustomParams(int segmentId, const SegmentExportSettings &settings)
{
    // Written before the sheet closes, so listeners of customParamsTargetChanged already find the
    // new settings in the store.
    m_cuts->setSegmentExportSettings(segmentId, settings);
    closeCustomParams();
}

QCoro::Task<bool> SegmentListController::savePresetAndApply(int segmentId, QString name, SegmentExportSettings settings)
{
    // The controller or the preset store may be destroyed while the save is awaited. These guards,
    // like the by-value name and settings, live in the coroutine frame and outlast both.
    QPointer<SegmentListController> self(this);
    QPointer<UserPresetStore> presets = m_presets;
    if (!presets)
        co_return false;
    auto adding = presets->add(std::move(name), std::move(settings));
    const std::optional<UserExportPreset> preset = co_await adding;
    // No member may be touched after the await until this test has passed.
    if (!self)
        co_return false;
    if (!preset) {
        // The preset is not on disk: pointing the segment at it would leave a
        // lost preset after the next start.
        const QString reason = presets ? presets->saveError().value_or(QString()) : QString();
        // An empty reason, which also covers a preset store that has gone meanwhile, falls back to
        // the general text.
        setExportError(reason.isEmpty() ? L10n::text(L10nKeys::Root::saveFailed) : reason);
        co_return false;
    }
    // Read after the await, so the conversion uses the video open now and not the one open when
    // saving began.
    const std::optional<VideoInfo> info = m_video ? m_video->videoInfo() : std::nullopt;
    m_cuts->setSegmentExportSettings(
        segmentId, ExportParamsBuilder::userPresetToSegmentExportSettings(*preset, info ? &*info : nullptr, true));
    closeCustomParams();
    co_return true;
}

// ---------------------------------------------------------------- seams

void SegmentListController::handleSeamHover(int seamIndex, bool hovering)
{
    // Entering a seam replaces whatever was there, preview included. Leaving clears only its own
    // seam: if the pointer goes from seam 2 to 3 and the enter for 3 arrives first, the late leave
    // of 2 changes nothing.
    if (hovering)
        setSeamInteraction(SegmentSeamInteraction{seamIndex, std::nullopt});
    else if (m_seamInteraction && m_seamInteraction->seamIndex == seamIndex)
        setSeamInteraction(std::nullopt);
}

void SegmentListController::updateSeamPreview(int seamIndex, std::optional<SegmentMergePreview> preview)
{
    // Ending a preview falls back to plain hover on the same seam; the highlight itself goes only
    // when the pointer leaves. An end that comes for another seam is ignored.
    if (preview) {
        setSeamInteraction(SegmentSeamInteraction{seamIndex, preview});
    } else if (m_seamInteraction && m_seamInteraction->preview && m_seamInteraction->seamIndex == seamIndex) {
        setSeamInteraction(SegmentSeamInteraction{seamIndex, std::nullopt});
    }
}

std::optional<SegmentMergeRole> SegmentListController::mergeRole(int position) const
{
    return SegmentListModel::mergeRoleIn(m_seamInteraction, position);
}

std::optional<QString> SegmentListController::mergeFlagText(int position) const
{
    return SegmentListModel::mergeFlagTextIn(m_seamInteraction, position);
}

void SegmentListController::requestMerge(int cutPointIndex, int direction)
{
    // Cleared before the checks, so even a refused request removes the merge preview.
    setSeamInteraction(std::nullopt);
    const QList<double> &cuts = m_cuts->cutPoints();
    if (cutPointIndex < 0 || cutPointIndex >= cuts.size() || (direction != 1 && direction != -1))
        return;
    // Cut point k separates segments k and k + 1. For cut point 2 and direction 1, segment 2 is
    // retained and segment 3 is merged into it; direction -1 swaps the names.
    const QString upper = m_cuts->segmentDisplayName(cutPointIndex);
    const QString lower = m_cuts->segmentDisplayName(cutPointIndex + 1);
    DeleteConfirmation confirmation;
    confirmation.id = QUuid::createUuid();
    confirmation.cutPointIndex = cutPointIndex;
    confirmation.direction = direction;
    confirmation.cutPointTime = cuts[cutPointIndex];
    confirmation.mergedName = direction == 1 ? lower : upper;
    confirmation.retainedName = direction == 1 ? upper : lower;
    setConfirmingDelete(confirmation);
}

void SegmentListController::confirmMerge()
{
    if (!m_confirmingDelete)
        return;
    // Copied first, because the next line empties the member this would otherwise refer to.
    const DeleteConfirmation confirmation = *m_confirmingDelete;
    setConfirmingDelete(std::nullopt);
    // The list may have changed under the dialog (an undo, a cut added by
    // shortcut): merge only at the seam the user looked at.
    const QList<double> &cuts = m_cuts->cutPoints();
    // The exact comparison of doubles is intended: the time was copied from this same list, so an
    // untouched cut point compares equal. Only the upper bound is tested because requestMerge has
    // refused negative indexes.
    if (confirmation.cutPointIndex >= cuts.size() || cuts[confirmation.cutPointIndex] != confirmation.cutPointTime)
        return;
    m_cuts->removeCutPoint(confirmation.cutPointIndex, confirmation.direction);
}

void SegmentListController::cancelMerge()
{
    setConfirmingDelete(std::nullopt);
}

// ---------------------------------------------------------------- header

bool SegmentListController::hasExportableSegment() const
{
    const QList<SegmentProperties> &segments = m_cuts->segments();
    const qsizetype count = m_model->segmentCount();
    // The count comes from the model's segments, and the property list may be shorter: a segment
    // without properties counts as not discarded, hence as exportable.
    for (qsizetype i = 0; i < count; ++i) {
        if (i >= segments.size() || !segments[i].isDiscarded)
            return true;
    }
    return false;
}

bool SegmentListController::isBatchExportAvailable() const
{
    return m_export && isVideoOpen() && m_export->isBatchExportAvailable() && hasExportableSegment();
}

QString SegmentListController::batchExportHelp() const
{
    if (!isVideoOpen())
        return L10n::text(Keys::needVideo);
    if (isBatchExportAvailable())
        return L10n::text(Keys::batchExportHelp);
    if (!m_cuts->cutPoints().isEmpty() && hasExportableSegment())
        return L10n::text(Keys::needCutPoints);
    return L10n::text(Keys::noExportableBatch);
}

void SegmentListController::handleBatchExport()
{
    if (!isVideoOpen()) {
        setExportError(L10n::text(Keys::needVideo));
        return;
    }
    // A true result implies that m_export is set, so the call needs no null test.
    if (isBatchExportAvailable()) {
        m_export->beginBatchExport();
        return;
    }
    setExportError(!m_cuts->cutPoints().isEmpty() && hasExportableSegment() ? L10n::text(Keys::needCutPoints)
                                                                            : L10n::text(Keys::noExportableBatch));
}

void SegmentListController::handleExtractAudio()
{
    if (!isVideoOpen()) {
        setExportError(L10n::text(Keys::needVideo));
        return;
    }
    if (m_export)
        m_export->beginWholeAudioExport();
}

void SegmentListController::clearExportError()
{
    setExportError(std::nullopt);
}

QString SegmentListController::clearAllMessage() const
{
    return L10n::text(Keys::clearCutPointsMessage, {qint64(m_cuts->cutPoints().size())});
}

void SegmentListController::clearAllCutPoints()
{
    // Acts at once; putting the question from clearAllMessage to the user is up to the caller.
    m_cuts->clearAllCutPoints();
}

void SegmentListController::resetViewState()
{
    // Each step signals only if it had something to clear, so resetting an idle panel emits
    // nothing.
    cancelRename();
    closeCustomParams();
    setExportError(std::nullopt);
    setConfirmingDelete(std::nullopt);
    if (m_groupPickerSegmentId) {
        m_groupPickerSegmentId.reset();
        Q_EMIT groupPickerChanged();
    }
    setSeamInteraction(std::nullopt);
}

// ---------------------------------------------------------------- private

void SegmentListController::setExportError(std::optional<QString> error)
{
    // Repeating the same error emits nothing until clearExportError or a different text comes
    // between.
    if (m_exportError == error)
        return;
    m_exportError = std::move(error);
    Q_EMIT exportErrorChanged();
}

void SegmentListController::setSeamInteraction(std::optional<SegmentSeamInteraction> interaction)
{
    if (m_seamInteraction == interaction)
        return;
    // The new value must be in place before the repaint calls, since the model reads it back
    // through the callback. Moving from seam 1 to seam 2 repaints both seams and segments 1 to 3.
    // An old index beyond a shortened list is ignored by the model.
    const std::optional<SegmentSeamInteraction> old = m_seamInteraction;
    m_seamInteraction = interaction;
    // Repaint the seams and the rows around them that the change touches.
    for (const auto &si : {old, interaction}) {
        if (!si)
            continue;
        m_model->seamChangedAt(si->seamIndex);
        m_model->segmentsChangedAt({si->seamIndex, si->seamIndex + 1});
    }
    Q_EMIT seamInteractionChanged();
}

void SegmentListController::setConfirmingDelete(std::optional<DeleteConfirmation> confirmation)
{
    // Only the step from none to none is silent; a new request signals even if another is still
    // open.
    if (!m_confirmingDelete && !confirmation)
        return;
    m_confirmingDelete = std::move(confirmation);
    Q_EMIT confirmingDeleteChanged();
}

void SegmentListController::onSegmentCountMaybeChanged()
{
    // A model reset can arrive with the count unchanged. When it did change, the stored seam index
    // is a position that may now name a different seam, so the highlight is dropped.
    const qsizetype count = m_model->segmentCount();
    if (count == m_segmentCount)
        return;
    m_segmentCount = count;
    setSeamInteraction(std::nullopt);
}

void SegmentListController::onLastActiveSegmentChanged()
{
    const int v = m_cuts->lastActiveSegmentIndex();
    // A false flag suppresses exactly one scroll: it is set back here, so the next change of the
    // active segment is followed again.
    if (!m_cuts->segmentSkip()) {
        // A jump from the list's own time buttons: keep the position once.
        m_cuts->setSegmentSkip(true);
        return;
    }
    if (v >= 0)
        Q_EMIT scrollToSegmentRequested(v);
}
