/*
 * Holds a video's cut points and the properties of the segments between them, and carries out the
 * edits, moves, jumps and marks made on them. The two lists belong together: n ascending cut
 * points go with n + 1 segments, whose ids are their positions. An undoable edit checks its input,
 * records the present state in the history, changes a copy of a list, hands the copy to a setter
 * that signals the change, and schedules a save. The playhead, duration and path are asked of the
 * player at each call, so methods that need them give up early when there is no player. Loading,
 * resetting and export write-backs use the same setters but record no undo step.
 */
#include "Stores/Segment/CutPointStore.h"

#include "Foundation/AppLog.h"
#include "Models/Segment/SegmentGroupSetting.h"
#include "Services/ProjectRepository.h"
#include "Stores/Segment/SegmentListLayout.h"
#include "Stores/Segment/SegmentLocator.h"
#include "Stores/Segment/SegmentNaming.h"
#include "Stores/Segment/SegmentStatistics.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

// The segment list starts with one entry because zero cut points still leave one segment. The
// hooks given to the persistence capture `this` and read the store's state when they are called,
// not the state at construction.
CutPointStore::CutPointStore(CutPointPlayback *videoStore, std::shared_ptr<ProjectRepository> projectRepository,
                             QObject *parent)
    : QObject(parent),
      m_segments{SegmentProperties(0)},
      m_videoStore(videoStore),
      m_persistence(std::move(projectRepository), saveDelay,
                    {[this] {
                         // A missing player is reported as an empty path, the same answer a player
                         // gives when no video is open.
                         const CutPointPlayback *player = video();
                         return player ? player->videoPath() : QString();
                     },
                     [this](const QString &videoPath) { return buildRecord(videoPath); },
                     [this](std::optional<ProjectPersistenceErrorInfo> error) { setProjectSaveError(std::move(error)); },
                     [this] { Q_EMIT unsavedEditsChanged(); }})
{
}

CutPointStore::~CutPointStore()
{
    // The body of a destructor runs before the members are destroyed, so the hooks can still read
    // the cut points and segments to build the record. Leaving a delayed save to its timer would
    // lose it, since the timer's owner goes away with the store.
    m_persistence.writePendingSynchronously();
}

void CutPointStore::attachSubtitleStore(PointsOfInterestHolder *subtitleStore)
{
    m_subtitleStore.reset(subtitleStore);
}

void CutPointStore::attachPresetStore(PresetLookup *presetStore)
{
    m_presets.attachPresetLookup(presetStore);
    // A project may have been loaded before the preset lookup was attached, so its presets are
    // tried again here. loadProject makes the same call, which covers the opposite order.
    reconcileUnknownPresets();
}

void CutPointStore::attachExportPresetSource(ExportPresetSource *source)
{
    m_presets.attachExportPresetSource(source);
}

void CutPointStore::setSaveDelayTimer(std::unique_ptr<SaveDelayTimer> timer)
{
    m_persistence.setSaveDelayTimer(std::move(timer));
}

// ---------------------------------------------------------------- setters

void CutPointStore::setCutPoints(QList<double> cutPoints)
{
    if (cutPoints == m_cutPoints)
        return;
    // The value is stored before the signal goes out, so a slot that reads the store back gets the
    // new list. The comparison above keeps an unchanged list from signalling.
    m_cutPoints = std::move(cutPoints);
    Q_EMIT cutPointsChanged();
}

void CutPointStore::setSegments(QList<SegmentProperties> segments)
{
    if (segments == m_segments)
        return;
    replaceSegments(std::move(segments));
}

// Unlike setSegments this does not compare, so segmentsChanged goes out even for an equal list.
// addCutPoint and removeCutPoint use it.
void CutPointStore::replaceSegments(QList<SegmentProperties> segments)
{
    m_segments = std::move(segments);
    Q_EMIT segmentsChanged();
}

void CutPointStore::setSelectedCutPointIndex(int index)
{
    if (index == m_selectedCutPointIndex)
        return;
    m_selectedCutPointIndex = index;
    Q_EMIT selectedCutPointIndexChanged();
}

void CutPointStore::setCutPointEditMode(bool on)
{
    if (on == m_isCutPointEditMode)
        return;
    m_isCutPointEditMode = on;
    Q_EMIT isCutPointEditModeChanged();
}

void CutPointStore::setOriginalCutPointTime(double time)
{
    if (time == m_originalCutPointTime)
        return;
    m_originalCutPointTime = time;
    Q_EMIT originalCutPointTimeChanged();
}

void CutPointStore::setCutPointEditStartTime(double time)
{
    if (time == m_cutPointEditStartTime)
        return;
    m_cutPointEditStartTime = time;
    Q_EMIT cutPointEditStartTimeChanged();
}

void CutPointStore::setSegmentPrefix(const QString &prefix)
{
    if (prefix == m_segmentPrefix)
        return;
    m_segmentPrefix = prefix;
    Q_EMIT segmentPrefixChanged();
}

void CutPointStore::setSegmentSkip(bool skip)
{
    if (skip == m_segmentSkip)
        return;
    m_segmentSkip = skip;
    Q_EMIT segmentSkipChanged();
}

void CutPointStore::setLastActiveSegmentIndex(int index)
{
    if (index == m_lastActiveSegmentIndex)
        return;
    m_lastActiveSegmentIndex = index;
    Q_EMIT lastActiveSegmentIndexChanged();
}

void CutPointStore::setShowPopover(bool show)
{
    if (show == m_showPopover)
        return;
    m_showPopover = show;
    Q_EMIT showPopoverChanged();
}

void CutPointStore::setProjectSaveError(std::optional<ProjectPersistenceErrorInfo> error)
{
    if (error == m_projectSaveError)
        return;
    m_projectSaveError = std::move(error);
    Q_EMIT projectSaveErrorChanged();
}

void CutPointStore::hidePopover()
{
    setShowPopover(false);
}

// ---------------------------------------------------------------- cut points

QList<CutSegment> CutPointStore::cutSegments() const
{
    // The spans are worked out anew from the cut points and the duration at each call. Nothing is
    // cached, so there is nothing to refresh after an edit.
    const CutPointPlayback *player = video();
    if (!player)
        return {};
    return SegmentLocator::cutSegments(m_cutPoints, player->duration());
}

CutPointStore::AddCutPointOutcome CutPointStore::addCutPoint()
{
    CutPointPlayback *player = video();
    if (!player)
        return AddCutPointOutcome::noVideo;
    // The time is read once, before the pause, and used for all checks and for the cut itself. The
    // cut therefore lands where the playhead was when the command came, even if pausing shifts it
    // a little.
    const double t = player->currentTime();
    // Playback stops even when the cut is refused below.
    player->pauseAndSeek(t);
    const auto refused = [t](AddCutPointOutcome outcome, const char *why) {
        qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("addCutPoint refused: time=%1 %2").arg(t, 0, 'f', 6).arg(QLatin1String(why));
        return outcome;
    };
    // With no video its length is 0: nowhere to cut.
    if (player->duration() <= 0)
        return refused(AddCutPointOutcome::noVideo, "no video");
    // Near either end the cut would leave a segment too short to hold a frame.
    if (t < minimumCutDistance)
        return refused(AddCutPointOutcome::nearStart, "near the start");
    // The comparison is strict here and in the checks around it: a distance of exactly
    // minimumCutDistance is accepted.
    if (player->duration() - t < minimumCutDistance)
        return refused(AddCutPointOutcome::nearEnd, "near the end");
    for (double c : std::as_const(m_cutPoints)) {
        if (std::abs(c - t) < minimumCutDistance)
            return refused(AddCutPointOutcome::nearCutPoint, "near another cut point");
    }
    // Recording drops every redo step, so it waits until no refusal is possible. A refused cut
    // leaves both undo and redo as they were.
    saveHistoryState();
    // The index of the first cut at or after t is also the index of the segment that t falls in.
    // With cuts 10 and 20 and t = 15 it is 1, so segment 1 (10 to 20) is split and the cuts become
    // 10, 15, 20.
    const int insertIndex = int(std::lower_bound(m_cutPoints.cbegin(), m_cutPoints.cend(), t) - m_cutPoints.cbegin());

    QList<double> cuts = m_cutPoints;
    cuts.append(t);
    // The list must stay ascending: the binary searches here and in goToCutPoint give meaningless
    // indexes otherwise.
    std::sort(cuts.begin(), cuts.end());

    QList<SegmentProperties> segments = m_segments;
    SegmentListLayout::split(segments, insertIndex);
    // cutPointsChanged goes out while the segment list is still the old one, so a directly
    // connected slot sees one segment too few for the cuts. Both lists agree by the time
    // segmentsChanged is emitted.
    setCutPoints(std::move(cuts));
    replaceSegments(std::move(segments));
    validateDataConsistency();
    scheduleProjectSave();
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("addCutPoint: time=%1 insertIndex=%2").arg(t, 0, 'f', 6).arg(insertIndex);
    return AddCutPointOutcome::added;
}

// Removing a cut joins its two neighbours, and `remove` says whose entry goes: -1 the segment
// before the cut, 1 the one after it. With cuts 10 and 20, index 1 and -1 drop segment 1, while
// index 1 and 1 drop segment 2. Any other value changes nothing.
void CutPointStore::removeCutPoint(int index, int remove)
{
    if (index < 0 || index >= m_cutPoints.size())
        return;
    int dropped;
    if (remove == -1)
        dropped = index;
    else if (remove == 1)
        dropped = index + 1;
    else
        return;
    // Recorded after both arguments are checked, so a call that does nothing adds no undo step.
    saveHistoryState();
    QList<double> cuts = m_cutPoints;
    cuts.removeAt(index);

    QList<SegmentProperties> segments = m_segments;
    SegmentListLayout::drop(segments, dropped);
    setCutPoints(std::move(cuts));
    replaceSegments(std::move(segments));
    validateDataConsistency();
    scheduleProjectSave();
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("removeCutPoint: index=%1 remove=%2").arg(index).arg(remove);
}

void CutPointStore::clearAllCutPoints()
{
    // Without cuts this returns early, so the single segment keeps its name, group and marks.
    if (m_cutPoints.isEmpty())
        return;
    saveHistoryState();
    clearCutPointsAndEditing();
    hidePopover();
    scheduleProjectSave();
    qCInfo(AppLog::cutPoint).noquote() << "clearAllCutPoints: 已清空全部切割点";
}

// Shared by clearAllCutPoints and resetState. It neither records history nor schedules a save,
// because the two callers differ in that: the first does both, the second does neither.
void CutPointStore::clearCutPointsAndEditing()
{
    setCutPoints({});
    setSegments({SegmentProperties(0)});
    setSelectedCutPointIndex(-1);
    setCutPointEditMode(false);
    setOriginalCutPointTime(0);
    setCutPointEditStartTime(0);
}

void CutPointStore::saveHistoryState()
{
    // Must run before the first setter of an edit; called later, it would record the changed state
    // and the undo would give back what is already there.
    m_history.record(currentSnapshot());
}

// The history has already moved the step between its stacks, so nothing is recorded here.
// Selection and move mode are not part of a snapshot and stay as they are, which is why
// handleMoveCutPointShortcut checks its index again.
void CutPointStore::restoreSnapshot(CutPointHistory::State snapshot)
{
    setCutPoints(std::move(snapshot.cutPoints));
    setSegments(std::move(snapshot.segments));
    validateDataConsistency();
    scheduleProjectSave();
}

void CutPointStore::undoCutPoint()
{
    // The present state is handed over before anything is restored, since it becomes the step that
    // redo returns to.
    std::optional<CutPointHistory::State> s = m_history.undo(currentSnapshot());
    if (!s)
        return;
    restoreSnapshot(std::move(*s));
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("undoCutPoint: remaining history=%1").arg(m_history.undoCount());
}

void CutPointStore::redoCutPoint()
{
    std::optional<CutPointHistory::State> s = m_history.redo(currentSnapshot());
    if (!s)
        return;
    restoreSnapshot(std::move(*s));
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("redoCutPoint: remaining redo=%1").arg(m_history.redoCount());
}

void CutPointStore::validateDataConsistency()
{
    // Restores the link between the two lists in one of two ways. With the right count but wrong
    // ids, the segments are renumbered and keep their properties. With a wrong count, such as 2
    // cuts and 4 segments instead of 3, the whole list is replaced by defaults, and names, groups,
    // marks and export settings are lost. Saving is left to the caller.
    const qsizetype expected = m_cutPoints.size() + 1;
    if (m_segments.size() == expected) {
        if (SegmentListLayout::hasPositionIds(m_segments))
            return;
        QList<SegmentProperties> segments = m_segments;
        SegmentListLayout::renumber(segments);
        setSegments(std::move(segments));
        return;
    }
    qCCritical(AppLog::cutPoint).noquote()
        << QStringLiteral("validateDataConsistency: segments.count(%1) != cutPoints.count+1(%2), 重建 segments")
               .arg(m_segments.size())
               .arg(expected);
    setSegments(SegmentListLayout::defaults(expected));
}

// ---------------------------------------------------------------- move mode and navigation

void CutPointStore::moveCutPoint(int index, double time)
{
    // The index is not checked here, so callers must pass a valid one, and a time strictly between
    // the neighbouring cuts. Then the sort leaves the cut at its index, and the segment list needs
    // no change: moving the middle cut of 10, 20, 30 to 25 only shifts the border between segments
    // 1 and 2.
    saveHistoryState();
    QList<double> cuts = m_cutPoints;
    cuts[index] = time;
    std::sort(cuts.begin(), cuts.end());
    setCutPoints(std::move(cuts));
    scheduleProjectSave();
}

// One shortcut both starts and finishes a move: the first press picks the cut nearest to the
// playhead, the second drops it at the playhead's new place. The result is false only without a
// player; true also covers a cancelled or refused move.
bool CutPointStore::handleMoveCutPointShortcut()
{
    CutPointPlayback *player = video();
    if (!player)
        return false;
    if (!m_isCutPointEditMode) {
        if (m_cutPoints.isEmpty())
            return true;
        const double t = player->currentTime();
        const int i = SegmentLocator::nearestCutPointIndex(m_cutPoints, t);
        setSelectedCutPointIndex(i);
        setCutPointEditMode(true);
        // Two times are kept because they can differ. The cut's own time is where the playhead
        // returns after a failed or cancelled move; the playhead's time on entry tells whether it
        // has moved since.
        setOriginalCutPointTime(m_cutPoints[i]);
        setCutPointEditStartTime(player->currentTime());
        qCInfo(AppLog::cutPoint).noquote()
            << QStringLiteral("moveCutPoint enter: selected index=%1 originalTime=%2").arg(i).arg(m_originalCutPointTime, 0, 'f', 6);
        return true;
    }

    const double t = player->currentTime();
    // Measured from the playhead on entry, not from the cut. If the mode began at 12 for a cut at
    // 10, a second press at 12 cancels, although the cut is 2 seconds away.
    if (std::abs(m_cutPointEditStartTime - t) < minimumCutDistance) {
        setCutPointEditMode(false);
        qCInfo(AppLog::cutPoint).noquote() << "moveCutPoint cancel: 误触退出";
        return true;
    }
    const int i = m_selectedCutPointIndex;
    if (i < 0 || i >= m_cutPoints.size()) {
        // The cut points changed under move mode (an undo, a merge): the cut
        // being moved is gone, so leave the mode without moving anything.
        setSelectedCutPointIndex(-1);
        setCutPointEditMode(false);
        qCWarning(AppLog::cutPoint).noquote() << QStringLiteral("moveCutPoint cancel: stale index=%1").arg(i);
        return true;
    }
    // A cut may not reach or pass its neighbours, since the segments' properties belong to
    // positions. With cuts 10, 20, 30, moving the middle one to 35 is refused.
    const auto [lower, upper] = SegmentLocator::neighbourBounds(m_cutPoints, i);
    if (t <= lower || t >= upper) {
        qCCritical(AppLog::cutPoint).noquote()
            << QStringLiteral("moveCutPoint failed: newTime=%1 必须位于 (%2, %3)").arg(t, 0, 'f', 6).arg(lower, 0, 'f', 6).arg(upper, 0, 'f', 6);
        // The cut itself has not been touched during the mode, so only the playhead needs to go
        // back.
        player->seekTo(m_originalCutPointTime);
        setCutPointEditMode(false);
        return true;
    }
    moveCutPoint(i, t);
    setSelectedCutPointIndex(-1);
    setCutPointEditMode(false);
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("moveCutPoint success: newTime=%1").arg(t, 0, 'f', 6);
    return true;
}

// Leaves cut points, history and saved project alone, because the mode changes none of them before
// the move is made. Without a player the seek is skipped, but the mode still ends.
void CutPointStore::cancelCutPointEditMode()
{
    if (!m_isCutPointEditMode)
        return;
    if (CutPointPlayback *player = video())
        player->seekTo(m_originalCutPointTime);
    setSelectedCutPointIndex(-1);
    setCutPointEditMode(false);
    qCInfo(AppLog::cutPoint).noquote()
        << QStringLiteral("moveCutPoint cancel-by-esc: 回退到 originalTime=%1").arg(m_originalCutPointTime, 0, 'f', 6);
}

CutPointStore::MoveNearestCutPointOutcome CutPointStore::moveNearestCutPointToCurrentTime()
{
    // A move made now would leave the running mode with an outdated original time, and its cancel
    // would seek to a place where the cut no longer is.
    if (m_isCutPointEditMode)
        return MoveNearestCutPointOutcome::moveModeActive;
    CutPointPlayback *player = video();
    if (!player || m_cutPoints.isEmpty())
        return MoveNearestCutPointOutcome::noMovableCutPoint;
    const double t = player->currentTime();
    const int i = SegmentLocator::nearestCutPointIndex(m_cutPoints, t);
    // A cut already at the playhead counts as success, but nothing is recorded, moved or saved.
    if (std::abs(m_cutPoints[i] - t) < minimumCutDistance)
        return MoveNearestCutPointOutcome::success;
    const auto [lower, upper] = SegmentLocator::neighbourBounds(m_cutPoints, i);
    if (t <= lower || t >= upper) {
        qCCritical(AppLog::cutPoint).noquote()
            << QStringLiteral("moveNearestCutPoint failed: newTime=%1 必须位于 (%2, %3)").arg(t, 0, 'f', 6).arg(lower, 0, 'f', 6).arg(upper, 0, 'f', 6);
        return MoveNearestCutPointOutcome::outOfRange;
    }
    moveCutPoint(i, t);
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("moveNearestCutPoint success: index=%1 newTime=%2").arg(i).arg(t, 0, 'f', 6);
    return MoveNearestCutPointOutcome::success;
}

void CutPointStore::goToCutPoint(double time, bool skip)
{
    CutPointPlayback *player = video();
    if (!player)
        return;
    // A jump that stays in the segment the list already marks active brings
    // no active-segment change, so a "skip the next follow scroll" flag
    // would wait and swallow some later, unrelated follow scroll.
    const int target = int(std::upper_bound(m_cutPoints.cbegin(), m_cutPoints.cend(), time) - m_cutPoints.cbegin());
    // `target` counts the cuts at or before `time`, which makes a cut's own time belong to the
    // segment it starts: with cuts 10 and 20, time 10 gives 1. The flag is set before the seek so
    // that it is in place when the playhead moves.
    setSegmentSkip(skip || target == m_lastActiveSegmentIndex);
    player->seekTo(time);
    // Picks the first cut within the minimum distance. When none is that close, as on a jump to
    // the start of the video, the earlier selection stays.
    for (qsizetype i = 0; i < m_cutPoints.size(); ++i) {
        if (std::abs(m_cutPoints[i] - time) < minimumCutDistance) {
            setSelectedCutPointIndex(int(i));
            break;
        }
    }
}

bool CutPointStore::goToNextSegment()
{
    const int a = activeSegmentIndex();
    if (a < 0)
        return false;
    const QList<CutSegment> segments = cutSegments();
    // The size is signed, so an empty list gives -1 here and also ends the method instead of
    // wrapping round to a huge number.
    if (a >= segments.size() - 1)
        return false;
    goToCutPoint(segments[a + 1].start, true);
    return true;
}

bool CutPointStore::goToPreviousSegment()
{
    const int a = activeSegmentIndex();
    // Covers both no active segment (-1) and the first one (0), which has nothing before it.
    if (a < 1)
        return false;
    const QList<CutSegment> segments = cutSegments();
    if (a - 1 >= segments.size())
        return false;
    goToCutPoint(segments[a - 1].start, true);
    return true;
}

int CutPointStore::activeSegmentIndex() const
{
    const CutPointPlayback *player = video();
    if (!player)
        return -1;
    return SegmentLocator::activeSegmentIndex(m_cutPoints, player->duration(), player->currentTime());
}

int CutPointStore::markTargetSegmentIndex() const
{
    const CutPointPlayback *player = video();
    if (!player)
        return -1;
    // On a cut, the segment that ends there is meant, because cut i closes segment i. With cuts 10
    // and 20 and the playhead at 10, this gives 0, the part from 0 to 10. Right after addCutPoint,
    // a mark thus goes to the part just finished.
    const int onCut = SegmentLocator::cutPointWithin(m_cutPoints, player->currentTime(), minimumCutDistance);
    return onCut >= 0 ? onCut : activeSegmentIndex();
}

int CutPointStore::previousSegmentIndex() const
{
    const int a = activeSegmentIndex();
    return a >= 1 ? a - 1 : -1;
}

void CutPointStore::updateActiveSegmentHighlight()
{
    // goToCutPoint compares its target with this value, so it has to follow the playhead for the
    // skip flag to come out right.
    setLastActiveSegmentIndex(activeSegmentIndex());
}

void CutPointStore::toggleQuickCutPanel()
{
    m_isQuickCutPanelVisible = !m_isQuickCutPanelVisible;
    Q_EMIT isQuickCutPanelVisibleChanged();
    qCInfo(AppLog::cutPoint).noquote()
        << QStringLiteral("toggleQuickCutPanel: isQuickCutPanelVisible=%1").arg(m_isQuickCutPanelVisible ? 1 : 0);
}

// ---------------------------------------------------------------- segment properties

void CutPointStore::setSegmentName(int index, const std::optional<QString> &name)
{
    if (index < 0 || index >= m_segments.size())
        return;
    const std::optional<QString> newName = SegmentNaming::userName(name, defaultSegmentName(index));
    // Compared after the name has gone through the naming rule, so input that comes down to the
    // stored name adds no undo step.
    if (m_segments[index].name == newName)
        return;
    editSegment(index, true, [&](SegmentProperties &segment) { segment.name = newName; });
}

void CutPointStore::setSegmentGroup(int index, const std::optional<QString> &groupId)
{
    if (index < 0 || index >= m_segments.size())
        return;
    // Stays empty for a missing or invalid letter, which removes the segment from its group. A
    // valid letter is stored in upper case, so the comparison below does not depend on how it was
    // typed.
    std::optional<QString> newGroup;
    if (SegmentGroupSetting::isValidLetter(groupId))
        newGroup = groupId->toUpper();
    if (m_segments[index].groupId == newGroup)
        return;
    editSegment(index, true, [&](SegmentProperties &segment) { segment.groupId = newGroup; });
}

// The index must already be checked by the caller. The edit works on a copy because setSegments
// compares against the stored list, and changing that in place would leave no difference to
// signal. With recordHistory a step is recorded whatever the edit does, so callers first rule out
// edits without effect.
void CutPointStore::editSegment(int index, bool recordHistory, const std::function<void(SegmentProperties &)> &edit)
{
    if (recordHistory)
        saveHistoryState();
    QList<SegmentProperties> segments = m_segments;
    edit(segments[index]);
    setSegments(std::move(segments));
    scheduleProjectSave();
}

void CutPointStore::toggleDiscardSegment(int index)
{
    if (index < 0 || index >= m_segments.size())
        return;
    editSegment(index, true, [&](SegmentProperties &segment) { segment.isDiscarded = !segment.isDiscarded; });
}

void CutPointStore::markVideoExported(int index)
{
    if (index < 0 || index >= m_segments.size())
        return;
    markSegment(index, [](SegmentProperties &segment) { segment.videoExported = true; });
}

void CutPointStore::markAudioExported(int index)
{
    if (index < 0 || index >= m_segments.size())
        return;
    markSegment(index, [](SegmentProperties &segment) { segment.audioExported = true; });
}

// Records no undo step, so finished exports neither fill the undo history nor drop the redo steps.
// Marking a segment that already has the mark changes nothing and schedules no save.
void CutPointStore::markSegment(int index, const std::function<void(SegmentProperties &)> &mark)
{
    QList<SegmentProperties> segments = m_segments;
    mark(segments[index]);
    if (segments == m_segments)
        return;
    setSegments(std::move(segments));
    // A run marks each output as it is finished: the marks reach the disk
    // within the save delay of the first, however fast the next ones come,
    // so a kill mid-run forgets none of the outputs finished a moment before.
    m_persistence.scheduleSaveKeepingDelay();
}

CutPointStore::SegmentMarkOutcome CutPointStore::toggleCurrentSegmentDefaultExport()
{
    return toggleDefaultExport(markTargetSegmentIndex());
}

CutPointStore::SegmentMarkOutcome CutPointStore::toggleCurrentSegmentDiscarded()
{
    return toggleDiscardMark(markTargetSegmentIndex());
}

CutPointStore::SegmentMarkOutcome CutPointStore::togglePreviousSegmentDefaultExport()
{
    // Tested here so that the caller hears there is no previous segment; passed on, -1 would be
    // reported as no current segment.
    const int index = previousSegmentIndex();
    if (index == -1)
        return {SegmentMarkOutcome::Kind::noPreviousSegment, {}};
    return toggleDefaultExport(index);
}

CutPointStore::SegmentMarkOutcome CutPointStore::togglePreviousSegmentDiscarded()
{
    const int index = previousSegmentIndex();
    if (index == -1)
        return {SegmentMarkOutcome::Kind::noPreviousSegment, {}};
    return toggleDiscardMark(index);
}

// The index must be valid. The span is looked up by id and stays empty when no cut segment
// matches, for instance without a player.
SegmentMarks::Target CutPointStore::markTarget(int index) const
{
    SegmentMarks::Target target{m_segments[index], segmentDisplayName(index), std::nullopt};
    for (const CutSegment &segment : cutSegments()) {
        if (segment.id == index) {
            target.span = segment;
            break;
        }
    }
    return target;
}

CutPointStore::SegmentMarkOutcome CutPointStore::toggleDefaultExport(int index)
{
    if (index < 0 || index >= m_segments.size())
        return {SegmentMarkOutcome::Kind::noCurrentSegment, {}};
    // This step only works out the new settings and the outcome to report; the segment is
    // untouched until setSegmentExportSettings runs, which also brings the undo step and the save.
    // The outcome is returned even when nothing changes.
    const SegmentMarks::ExportMarkToggle toggle =
        SegmentMarks::toggleDefaultExport(markTarget(index), m_presets, currentVideoInfo());
    if (toggle.changes)
        setSegmentExportSettings(index, toggle.exportSettings);
    return toggle.outcome;
}

CutPointStore::SegmentMarkOutcome CutPointStore::toggleDiscardMark(int index)
{
    if (index < 0 || index >= m_segments.size())
        return {SegmentMarkOutcome::Kind::noCurrentSegment, {}};
    // The outcome is derived from the segment as it is before the toggle, so these two calls must
    // keep their order.
    const SegmentMarkOutcome outcome = SegmentMarks::discardToggled(markTarget(index));
    toggleDiscardSegment(index);
    return outcome;
}

QString CutPointStore::segmentDisplayName(int index) const
{
    // An index outside the list is allowed and gets the default name for that number.
    if (index >= 0 && index < m_segments.size() && m_segments[index].name)
        return *m_segments[index].name;
    return defaultSegmentName(index);
}

QString CutPointStore::defaultSegmentName(int index) const
{
    return SegmentNaming::defaultName(m_segmentPrefix, index);
}

double CutPointStore::totalAvailableDuration() const
{
    return SegmentStatistics(cutSegments(), m_segments).totalAvailableDuration();
}

double CutPointStore::utilizationRate() const
{
    const CutPointPlayback *player = video();
    // Written as a negated comparison so that a NaN duration also gives 0, like a zero or negative
    // one. Otherwise the result is a percentage: 45 available seconds of a 60-second video give
    // 75.
    if (!player || !(player->duration() > 0))
        return 0;
    return totalAvailableDuration() / player->duration() * 100;
}

QList<SegmentStatusStatistic> CutPointStore::segmentStatusStatistics() const
{
    return SegmentStatistics(cutSegments(), m_segments).statusStatistics(m_presets);
}

// ---------------------------------------------------------------- export settings

void CutPointStore::setSegmentExportSettings(int index, const std::optional<SegmentExportSettings> &settings)
{
    if (index < 0 || index >= m_segments.size())
        return;
    // Equal settings end here, which keeps repeated choices out of the undo history.
    if (m_segments[index].exportSettings == settings)
        return;
    editSegment(index, true, [&](SegmentProperties &segment) { segment.exportSettings = settings; });
}

void CutPointStore::refreshTemplateExportSettings()
{
    QList<SegmentProperties> segments = m_segments;
    // The presets work on the copy and report whether they changed it; without a change there is
    // no signal and no save.
    if (!m_presets.refreshUserPresetSettings(segments, currentVideoInfo()))
        return;
    setSegments(std::move(segments));
    qCInfo(AppLog::cutPoint).noquote() << "导出前刷新片段用户预设导出设置（按 presetId 实时解析）";
    scheduleProjectSave();
}

void CutPointStore::applyPreparedExportSettings(const QList<PreparedExportSettings> &prepared)
{
    QList<SegmentProperties> segments = m_segments;
    bool changed = false;
    for (const PreparedExportSettings &q : prepared) {
        const qint64 i = q.segmentId;
        // The segment id serves as list index, which holds because ids are positions. The list may
        // have changed since the export was prepared, so ids beyond its end and segments without
        // export settings are passed over.
        if (i < 0 || i >= segments.size() || !segments[i].exportSettings)
            continue;
        SegmentExportSettings &s = *segments[i].exportSettings;
        if (s.resolvedSnapshots == q.settings.resolvedSnapshots)
            continue;
        // Only the snapshots are taken over; the other settings stay as the segment has them now.
        s.resolvedSnapshots = q.settings.resolvedSnapshots;
        s.paramVersion = 2;
        changed = true;
    }
    if (!changed)
        return;
    setSegments(std::move(segments));
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("写回导出快照（%1 个片段）").arg(prepared.size());
    scheduleProjectSave();
}

bool CutPointStore::reconcileUnknownPresets()
{
    // True means that presets were changed, and then a save is already scheduled.
    if (m_segments.isEmpty())
        return false;
    QList<SegmentProperties> segments = m_segments;
    if (!m_presets.reconcileUnknownPresets(segments))
        return false;
    setSegments(std::move(segments));
    qCInfo(AppLog::cutPoint).noquote() << "已恢复可识别的未知预设";
    scheduleProjectSave();
    return true;
}

std::optional<VideoInfo> CutPointStore::currentVideoInfo() const
{
    if (const CutPointPlayback *player = video())
        return player->videoInfo();
    return std::nullopt;
}

// ---------------------------------------------------------------- load and save

void CutPointStore::scheduleProjectSave()
{
    m_persistence.scheduleSave();
}

void CutPointStore::retryProjectSave()
{
    m_persistence.retry();
}

QList<UnsavedEdits::Item> CutPointStore::unsavedEdits() const
{
    QList<Item> items;
    for (const ProjectPersistence::FailedSave &failed : m_persistence.failedSaves())
        items.append({Kind::project, failed.error.projectURL, failed.error.message});
    return items;
}

QList<UnsavedEdits::Content> CutPointStore::unsavedContents() const
{
    QList<Content> contents;
    for (const ProjectPersistence::FailedSave &failed : m_persistence.failedSaves()) {
        // Failed saves without a record are left out, so this list can be shorter than the one
        // from unsavedEdits.
        const std::optional<ProjectData> record = m_persistence.unsavedRecord(failed.videoPath);
        if (!record)
            continue;
        // Caught for each record, so one project that cannot be encoded does not keep the others
        // from being returned.
        try {
            contents.append({Item{Kind::project, failed.error.projectURL, failed.error.message},
                             ProjectRepository::encodeProjectFile(*record)});
        } catch (const std::exception &error) {
            qCWarning(AppLog::cutPoint).noquote() << "unsaved project cannot be encoded:" << error.what();
        }
    }
    return contents;
}

void CutPointStore::discardUnsaved()
{
    // Drops the failed saves themselves, whereas clearProjectSaveError only takes back the error
    // shown and leaves them listed in unsavedEdits.
    m_persistence.discardFailed();
    setProjectSaveError(std::nullopt);
}

QMetaObject::Connection CutPointStore::observeUnsaved(QObject *context, std::function<void()> onChange)
{
    // Qt ends the connection when either the store or `context` is destroyed; the returned handle
    // allows ending it sooner.
    return connect(this, &CutPointStore::unsavedEditsChanged, context, std::move(onChange));
}

void CutPointStore::clearProjectSaveError()
{
    setProjectSaveError(std::nullopt);
}

void CutPointStore::flushPendingSave()
{
    m_persistence.flushPendingSave();
}

// Only the path comes from the caller; everything else is the store's state at this moment, so the
// path must be that of the video this state belongs to.
ProjectData CutPointStore::buildRecord(const QString &videoPath) const
{
    // Stays empty when the file is gone or its time cannot be read. Otherwise it is kept in UTC,
    // so the record does not depend on the local time zone.
    std::optional<QDateTime> modifiedAt;
    const QFileInfo info(videoPath);
    if (info.exists()) {
        const QDateTime modified = info.lastModified();
        if (modified.isValid())
            modifiedAt = modified.toUTC();
    }
    QList<qint64> pointsOfInterest;
    if (const PointsOfInterestHolder *subtitles = m_subtitleStore.get())
        pointsOfInterest = subtitles->subtitlePointsOfInterest();
    return ProjectData(videoPath, modifiedAt, m_segmentPrefix, m_cutPoints, m_segments, pointsOfInterest,
                       QDateTime::currentDateTimeUtc());
}

QCoro::Task<ProjectLoadResult> CutPointStore::loadProject()
{
    const CutPointPlayback *player = video();
    if (!player || player->videoPath().isEmpty())
        co_return ProjectLoadResult::noFile();
    // The store can be destroyed while the load is suspended. The guard is therefore made before
    // the wait and tested first afterwards; if the store is gone, only the local result is
    // touched. A load that did not succeed leaves the present state as it is.
    const QPointer<CutPointStore> self(this);
    auto loading = m_persistence.load();
    ProjectPersistence::Loaded loaded = co_await std::move(loading);
    if (!self || loaded.result.kind != ProjectLoadResult::Kind::loaded)
        co_return loaded.result;

    // A reference into `loaded`, which lives as long as the coroutine. The two lists are moved out
    // of it, so later lines must read them from the members; the prefix and the points of interest
    // stay readable here.
    ProjectData &r = *loaded.record;
    setSegmentPrefix(r.segmentPrefix);
    setCutPoints(std::move(r.cutPoints));
    setSegments(std::move(r.segments));
    // The record was altered while loading, so the file no longer matches what is now in memory.
    if (loaded.cleaned)
        scheduleProjectSave();
    reconcileUnknownPresets();
    if (PointsOfInterestHolder *subtitles = m_subtitleStore.get())
        subtitles->setSubtitlePointsOfInterest(r.subtitlePointsOfInterest);
    setProjectSaveError(std::nullopt);
    qCInfo(AppLog::cutPoint).noquote()
        << QStringLiteral("loadProject: %1 切割点, %2 POI").arg(m_cutPoints.size()).arg(r.subtitlePointsOfInterest.size());
    co_return ProjectLoadResult::loaded();
}

void CutPointStore::resetState()
{
    // Comes before the clearing because buildRecord reads the live members: a save built after the
    // lists are emptied would hold an empty project.
    m_persistence.reset();
    clearCutPointsAndEditing();
    setSegmentPrefix(QString());
    setSegmentSkip(true);
    setLastActiveSegmentIndex(-1);
    // Without this, an undo after opening another video would bring back the cuts of the previous
    // one.
    m_history.clear();
    setProjectSaveError(std::nullopt);
}
