/*
 * Holds the cut times of the open video, in seconds, with one set of properties for each piece
 * between them, and keeps both in the project file. An edit works on a copy of the lists, records
 * the old state for undo where it is a step of the user, passes the copy through setters that
 * signal, and schedules a delayed save. The rule behind it all is that n sorted cuts go with n + 1
 * segments whose ids equal their positions. The player supplies the playhead, length and path.
 * Loading bars saves to its path until the file has been read, and a generation number exposes
 * results that arrive too late.
 */
#include "Stores/CutPointStore.h"

#include "Infrastructure/AppLog.h"
#include "Infrastructure/KadrelError.h"
#include "Infrastructure/TimeUtils.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizedDomain.h"
#include "Models/SegmentGroupSetting.h"
#include "Services/ProjectRepository.h"
#include "Stores/QtSaveDelayTimer.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Equal neighbours count as sorted. Testing before sorting spares the usual, sorted list a deep
// copy: a QList copy shares its data until a non-const begin() detaches it.
bool isSorted(const QList<double> &values)
{
    return std::is_sorted(values.cbegin(), values.cend());
}

// The application's own error type carries its text as a QString; the text of other exceptions is
// read as UTF-8 bytes.
QString errorDescription(const std::exception &error)
{
    if (const auto *kadrel = dynamic_cast<const KadrelError *>(&error))
        return kadrel->message();
    return QString::fromUtf8(error.what());
}

} // namespace

// Zero cuts go with one default segment, so the n + 1 rule holds before any project is loaded.
CutPointStore::CutPointStore(CutPointPlayback *videoStore, std::shared_ptr<ProjectRepository> projectRepository,
                             QObject *parent)
    : QObject(parent),
      m_segments{SegmentProperties(0)},
      m_videoStore(videoStore),
      m_projectRepository(std::move(projectRepository)),
      m_saveTimer(std::make_unique<QtSaveDelayTimer>())
{
}

// Acts only on a save still waiting for its delay. A write already under way needs no help here,
// because saveRecord holds its own share of the repository and checks whether the store still
// exists.
CutPointStore::~CutPointStore()
{
    if (m_pendingSavePath.isEmpty())
        return;
    const QString path = m_pendingSavePath;
    m_pendingSavePath.clear();
    m_saveTimer->stop();
    // When the project file was not loaded, the pending edits are given up rather than written
    // over content nobody has read.
    if (!m_projectRepository || isSaveBlocked(path))
        return;
    // No event loop may be left to await an asynchronous save now, so the last
    // edits are written here, after any save still queued.
    try {
        m_projectRepository->saveSynchronously(buildRecord(path), path);
    } catch (const std::exception &error) {
        // The failure goes to the log alone: an exception leaving a destructor would end the
        // program, and the store's error field is about to disappear.
        qCWarning(AppLog::cutPoint).noquote() << "saveProject 失败:" << errorDescription(error);
    }
}

// buildRecord takes the points of interest from this holder and loadProject hands them back to it.
// With none attached, a saved record carries an empty list.
void CutPointStore::attachSubtitleStore(PointsOfInterestHolder *subtitleStore)
{
    m_subtitleStore.reset(subtitleStore);
}

// Segments may have been loaded before the presets were at hand, so ids kept as unknown are looked
// up again at once.
void CutPointStore::attachPresetStore(PresetLookup *presetStore)
{
    m_presetStore.reset(presetStore);
    reconcileUnknownPresets();
}

// Attaching changes no segment by itself; built-in ids kept as unknown are looked up at the next
// reconcileUnknownPresets.
void CutPointStore::attachExportPresetSource(ExportPresetSource *source)
{
    m_exportPresetSource.reset(source);
}

// The old timer is stopped before it goes, so its callback cannot fire beside the new one. A null
// timer brings back the standard one, and a save that was waiting is armed again on the
// replacement with the whole delay.
void CutPointStore::setSaveDelayTimer(std::unique_ptr<SaveDelayTimer> timer)
{
    m_saveTimer->stop();
    m_saveTimer = timer ? std::move(timer) : std::make_unique<QtSaveDelayTimer>();
    if (!m_pendingSavePath.isEmpty())
        armSaveTimer(m_pendingSavePath);
}

bool CutPointStore::hasPendingSave() const
{
    return !m_pendingSavePath.isEmpty();
}

// ---------------------------------------------------------------- setters

void CutPointStore::setCutPoints(QList<double> cutPoints)
{
    // Neither sorts the list nor adjusts the segments: callers pass sorted times and bring the
    // segments into line themselves.
    if (cutPoints == m_cutPoints)
        return;
    m_cutPoints = std::move(cutPoints);
    Q_EMIT cutPointsChanged();
}

void CutPointStore::setSegments(QList<SegmentProperties> segments)
{
    if (segments == m_segments)
        return;
    replaceSegments(std::move(segments));
}

// Signals without comparing. Adding and removing a cut come here directly, since they normally
// change the number of segments and a comparison would find a difference anyway.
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
    // A failure equal to the one already held sends no second signal, and none clears it.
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
    // Turns n cuts into n + 1 adjoining segments. With a length of 10 and cuts at 3 and 7 the
    // result is 0 to 3, 3 to 7 and 7 to 10, with ids 0, 1 and 2. The list is empty without a
    // player or a usable length.
    QList<CutSegment> out;
    const CutPointPlayback *player = video();
    if (!player)
        return out;
    const double duration = player->duration();
    // Written as a negation so that a length that is not a number is refused along with zero and
    // negative ones.
    if (!(duration > 0))
        return out;
    QList<double> cuts = m_cutPoints;
    if (!isSorted(cuts))
        std::sort(cuts.begin(), cuts.end());
    out.reserve(cuts.size() + 1);
    double start = 0;
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        out.append(CutSegment{int(i), start, cuts[i], cuts[i] - start});
        start = cuts[i];
    }
    // The last segment has no cut at its end and runs to the length of the video. With no cuts at
    // all it is the whole video, with id 0.
    out.append(CutSegment{int(cuts.size()), start, duration, duration - start});
    return out;
}

// Splits the segment under the playhead in two. The refusals come first and the history entry
// after them, so a refused cut leaves no undo step.
void CutPointStore::addCutPoint()
{
    CutPointPlayback *player = video();
    if (!player)
        return;
    // Read once, before pausing, so that the seek, the checks and the new cut all use the same
    // time.
    const double t = player->currentTime();
    // Playback stops even when the cut is refused below.
    player->pauseAndSeek(t);
    // Near either end (or with no video, whose length is 0) the cut would
    // leave a segment too short to hold a frame.
    if (t < minimumCutDistance || player->duration() - t < minimumCutDistance)
        return;
    // Two cuts closer than the minimum distance would enclose a segment as short as those refused
    // at the ends.
    for (double c : std::as_const(m_cutPoints)) {
        if (std::abs(c - t) < minimumCutDistance)
            return;
    }
    saveHistoryState();
    // The number of cuts before t is also the index of the segment holding t. With cuts at 3 and 7
    // and t = 5 it is 1: segment 1 becomes 3 to 5, a default segment 2 covers 5 to 7, and the old
    // segment 2 moves to position 3.
    const int insertIndex = int(std::lower_bound(m_cutPoints.cbegin(), m_cutPoints.cend(), t) - m_cutPoints.cbegin());

    QList<double> cuts = m_cutPoints;
    cuts.append(t);
    std::sort(cuts.begin(), cuts.end());

    // The segment that held t keeps every property as the left half; the
    // right half starts as a default segment.
    QList<SegmentProperties> segments = m_segments;
    // If the segment list is too short to hold this position it is left alone here, and
    // validateDataConsistency rebuilds it below.
    if (insertIndex < segments.size()) {
        segments[insertIndex].id = insertIndex;
        segments.insert(insertIndex + 1, SegmentProperties(insertIndex + 1));
        for (qsizetype i = insertIndex + 2; i < segments.size(); ++i)
            segments[i].id = i;
    }
    // The cuts are announced before the segments are replaced, so a slot on cutPointsChanged
    // briefly sees one cut more than the segments allow for. Code reached from there must check a
    // segment id against the size of m_segments.
    setCutPoints(std::move(cuts));
    replaceSegments(std::move(segments));
    validateDataConsistency();
    scheduleProjectSave();
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("addCutPoint: time=%1 insertIndex=%2").arg(t, 0, 'f', 6).arg(insertIndex);
}

// Joins the two segments beside a cut. The value of remove names the side whose properties go: -1
// the left one, 1 the right one, and other values do nothing. With cuts at 3, 7 and 9, removing
// index 1 with -1 drops segment 1, and the properties of segment 2 then cover 3 to 9.
void CutPointStore::removeCutPoint(int index, int remove)
{
    if (index < 0 || index >= m_cutPoints.size())
        return;
    // Cut i is the end of segment i and the start of segment i + 1, which gives the index to drop.
    int dropped;
    if (remove == -1)
        dropped = index;
    else if (remove == 1)
        dropped = index + 1;
    else
        return;
    saveHistoryState();
    QList<double> cuts = m_cutPoints;
    cuts.removeAt(index);

    QList<SegmentProperties> segments = m_segments;
    if (dropped < segments.size())
        segments.removeAt(dropped);
    // Segments behind the dropped one have moved down a place, so their ids follow; those before
    // it are still right.
    for (qsizetype i = dropped; i < segments.size(); ++i)
        segments[i].id = i;
    setCutPoints(std::move(cuts));
    replaceSegments(std::move(segments));
    validateDataConsistency();
    scheduleProjectSave();
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("removeCutPoint: index=%1 remove=%2").arg(index).arg(remove);
}

void CutPointStore::clearAllCutPoints()
{
    // With no cuts nothing is reset, so the name and marks of the single segment stay and no empty
    // undo step is added.
    if (m_cutPoints.isEmpty())
        return;
    saveHistoryState();
    clearCutPointsAndEditing();
    hidePopover();
    scheduleProjectSave();
    qCInfo(AppLog::cutPoint).noquote() << "clearAllCutPoints: 已清空全部切割点";
}

// Shared by clearing and by resetState. It records no history and schedules no save, which is left
// to the caller, since one of the two is an edit to undo and the other leaves the video.
void CutPointStore::clearCutPointsAndEditing()
{
    setCutPoints({});
    setSegments({SegmentProperties(0)});
    setSelectedCutPointIndex(-1);
    setCutPointEditMode(false);
    setOriginalCutPointTime(0);
    setCutPointEditStartTime(0);
}

// Must run before the change, because it records the lists as they are at this moment.
void CutPointStore::saveHistoryState()
{
    m_history.record(currentSnapshot());
}

// Records no history, since undo and redo have already exchanged the states with m_history. It
// does not touch move mode or the selected cut either, so the selected index may point past the
// restored list; handleMoveCutPointShortcut checks for that.
void CutPointStore::restoreSnapshot(CutPointHistory::State snapshot)
{
    setCutPoints(std::move(snapshot.cutPoints));
    setSegments(std::move(snapshot.segments));
    validateDataConsistency();
    scheduleProjectSave();
}

void CutPointStore::undoCutPoint()
{
    // The live state is passed in with the request. When there is nothing to undo no state comes
    // back, and neither the lists nor the file is touched.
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
    // Enforces the n + 1 rule after a change. With the right count only wrong ids are renumbered
    // and all properties survive; with a wrong count, such as 3 segments for 3 cuts, the list is
    // rebuilt.
    const qsizetype expected = m_cutPoints.size() + 1;
    if (m_segments.size() == expected) {
        bool renumber = false;
        for (qsizetype i = 0; i < m_segments.size(); ++i)
            renumber = renumber || m_segments[i].id != i;
        if (!renumber)
            return;
        QList<SegmentProperties> segments = m_segments;
        for (qsizetype i = 0; i < segments.size(); ++i)
            segments[i].id = i;
        setSegments(std::move(segments));
        return;
    }
    qCCritical(AppLog::cutPoint).noquote()
        << QStringLiteral("validateDataConsistency: segments.count(%1) != cutPoints.count+1(%2), 重建 segments")
               .arg(m_segments.size())
               .arg(expected);
    // There is no telling which segment belongs to which piece, so all become default ones and
    // their names, groups and marks are lost. loadProject repairs its lists beforehand to avoid
    // ending up here.
    QList<SegmentProperties> segments;
    for (qsizetype i = 0; i < expected; ++i)
        segments.append(SegmentProperties(i));
    setSegments(std::move(segments));
}

// ---------------------------------------------------------------- move mode and navigation

int CutPointStore::nearestCutPointIndex(double time) const
{
    // Returns -1 for an empty list only. On a tie the earlier cut wins: with cuts at 3 and 7, a
    // time of 5 gives index 0.
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < m_cutPoints.size(); ++i) {
        const double d = std::abs(m_cutPoints[i] - time);
        // The first cut is taken whatever its distance, so a list that is not empty yields an
        // index the callers can use without a check.
        if (best < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

// The open range in which a cut can move without passing a neighbour. With cuts at 3, 7 and 9,
// index 1 gives 3 to 9 and index 0 gives minus infinity to 7. The caller must pass a valid index.
std::pair<double, double> CutPointStore::neighbourBounds(int index) const
{
    const double lower = index >= 1 ? m_cutPoints[index - 1] : -std::numeric_limits<double>::infinity();
    const double upper = index + 1 < m_cutPoints.size() ? m_cutPoints[index + 1] : std::numeric_limits<double>::infinity();
    return {lower, upper};
}

// One shortcut with two meanings: the first press picks the cut nearest the playhead and enters
// move mode, the second puts that cut at the new playhead. False means there is no player; refused
// moves return true as well.
bool CutPointStore::handleMoveCutPointShortcut()
{
    CutPointPlayback *player = video();
    if (!player)
        return false;
    if (!m_isCutPointEditMode) {
        if (m_cutPoints.isEmpty())
            return true;
        const double t = player->currentTime();
        const int i = nearestCutPointIndex(t);
        setSelectedCutPointIndex(i);
        setCutPointEditMode(true);
        // Kept so that a cancelled or refused move can send the playhead back to where the cut is.
        setOriginalCutPointTime(m_cutPoints[i]);
        setCutPointEditStartTime(player->currentTime());
        qCInfo(AppLog::cutPoint).noquote()
            << QStringLiteral("moveCutPoint enter: selected index=%1 originalTime=%2").arg(i).arg(m_originalCutPointTime, 0, 'f', 6);
        return true;
    }

    const double t = player->currentTime();
    // Compared with the playhead at entry, not with the cut. If the mode was entered at 12 for a
    // cut at 10 and the playhead is still at 12, the second press leaves the mode and the cut
    // stays at 10.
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
    const auto [lower, upper] = neighbourBounds(i);
    // Passing a neighbour would change the order of the cuts while the segments stay put, so
    // properties would end up on other pieces. With cuts at 3, 7 and 9, the cut at 7 cannot go to
    // 9 or beyond.
    if (t <= lower || t >= upper) {
        qCCritical(AppLog::cutPoint).noquote()
            << QStringLiteral("moveCutPoint failed: newTime=%1 必须位于 (%2, %3)").arg(t, 0, 'f', 6).arg(lower, 0, 'f', 6).arg(upper, 0, 'f', 6);
        player->seekTo(m_originalCutPointTime);
        setCutPointEditMode(false);
        return true;
    }
    // Recorded after the checks, so cancelled and refused moves leave no undo step.
    saveHistoryState();
    QList<double> cuts = m_cutPoints;
    cuts[i] = t;
    // As the new time lies strictly between its neighbours, each cut keeps its index and the
    // segments need no change.
    std::sort(cuts.begin(), cuts.end());
    setCutPoints(std::move(cuts));
    setSelectedCutPointIndex(-1);
    setCutPointEditMode(false);
    scheduleProjectSave();
    qCInfo(AppLog::cutPoint).noquote() << QStringLiteral("moveCutPoint success: newTime=%1").arg(t, 0, 'f', 6);
    return true;
}

// The cut keeps its place while the mode is on, so leaving means only sending the playhead back
// and dropping the selection. Without a player the mode still ends.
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
    // Move mode already has a cut in hand, and moving another one under it would upset its stored
    // original time and index.
    if (m_isCutPointEditMode)
        return MoveNearestCutPointOutcome::moveModeActive;
    CutPointPlayback *player = video();
    if (!player || m_cutPoints.isEmpty())
        return MoveNearestCutPointOutcome::noMovableCutPoint;
    const double t = player->currentTime();
    const int i = nearestCutPointIndex(t);
    // The cut is already there: this counts as success, without an undo step or a save.
    if (std::abs(m_cutPoints[i] - t) < minimumCutDistance)
        return MoveNearestCutPointOutcome::success;
    const auto [lower, upper] = neighbourBounds(i);
    // With distinct cuts in order the nearest one passes this test. Equal cuts can fail it: with
    // two at 5 and the playhead at 6, the first is picked and its upper neighbour is 5.
    if (t <= lower || t >= upper) {
        qCCritical(AppLog::cutPoint).noquote()
            << QStringLiteral("moveNearestCutPoint failed: newTime=%1 必须位于 (%2, %3)").arg(t, 0, 'f', 6).arg(lower, 0, 'f', 6).arg(upper, 0, 'f', 6);
        return MoveNearestCutPointOutcome::outOfRange;
    }
    saveHistoryState();
    QList<double> cuts = m_cutPoints;
    cuts[i] = t;
    std::sort(cuts.begin(), cuts.end());
    setCutPoints(std::move(cuts));
    scheduleProjectSave();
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
    // The target is the number of cuts at or before the time, so with cuts at 3 and 7 a jump to 3
    // gives segment 1, the one that starts there.
    setSegmentSkip(skip || target == m_lastActiveSegmentIndex);
    player->seekTo(time);
    // The selection follows when the jump lands on a cut; otherwise the earlier selection stays.
    for (qsizetype i = 0; i < m_cutPoints.size(); ++i) {
        if (std::abs(m_cutPoints[i] - time) < minimumCutDistance) {
            setSelectedCutPointIndex(int(i));
            break;
        }
    }
}

bool CutPointStore::goToNextSegment()
{
    // A negative index means there is no player, no usable length or no segment holding the
    // playhead. The last segment has no successor, which also returns false.
    const int a = activeSegmentIndex();
    if (a < 0)
        return false;
    const QList<CutSegment> segments = cutSegments();
    if (a >= segments.size() - 1)
        return false;
    goToCutPoint(segments[a + 1].start, true);
    return true;
}

bool CutPointStore::goToPreviousSegment()
{
    // Covers both the first segment and the -1 for no active segment.
    const int a = activeSegmentIndex();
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
    const double duration = player->duration();
    if (!(duration > 0))
        return -1;
    // A playhead reported outside the video is drawn back to its nearest end, so that it still
    // falls into the first or last segment.
    const double t = std::max(std::min(player->currentTime(), duration), 0.0);

    // Segment bounds without building the whole segment list: this runs on
    // every playhead change, with thousands of cuts in long videos. Every
    // writer keeps the cut points sorted (a loaded file is sorted at load).
    const QList<double> &cuts = m_cutPoints;
    // The index of the last segment equals the number of cuts; it has no cut at its end and uses
    // the length instead.
    const qsizetype last = cuts.size();
    auto startOf = [&](qsizetype i) { return i == 0 ? 0.0 : cuts[i - 1]; };
    auto endOf = [&](qsizetype i) { return i == last ? duration : cuts[i]; };

    // A segment that ends at or before the playhead never holds it once all
    // three numbers are cut to the same precision (truncation keeps order), so
    // the first candidate is the segment the playhead lies in. Truncation moves
    // a number by less than 1, so no segment starting 1 s or more after the
    // playhead can hold it either.
    const qsizetype first = std::upper_bound(cuts.cbegin(), cuts.cend(), t) - cuts.cbegin();
    for (qsizetype i = first; i <= last; ++i) {
        const double start = startOf(i);
        const double end = endOf(i);
        if (start - t >= 1.0)
            break;
        // Compared at the precision of the coarsest of the three numbers, so
        // that a playhead resting a hair before or after a cut falls into the
        // segment the user sees.
        const int d = std::min({TimeUtils::getDecimalPlaces(start), TimeUtils::getDecimalPlaces(end),
                                TimeUtils::getDecimalPlaces(t)});
        const double T = TimeUtils::truncateTime(t, d);
        const double S = TimeUtils::truncateTime(start, d);
        const double E = TimeUtils::truncateTime(end, d);
        // Segments include their start but not their end, so a playhead on a cut belongs to the
        // right-hand one; the last also includes its end, or a finished video would have no active
        // segment. With a cut at 7.1234 and a playhead at 7.12 compared at two places, both become
        // 7.12, so the segment before the cut is passed over and the one after it holds.
        const bool holds = S <= T && (i == last ? E >= T : E > T);
        if (holds)
            return int(i);
    }
    return -1;
}

// Chooses the segment a mark applies to. At a cut this is the segment ending there, unlike
// activeSegmentIndex: with cuts at 3 and 7 and the playhead at 7 it gives segment 1, where the
// active one is segment 2.
int CutPointStore::markTargetSegmentIndex() const
{
    const CutPointPlayback *player = video();
    if (!player)
        return -1;
    const double t = player->currentTime();
    QList<double> cuts = m_cutPoints;
    if (!isSorted(cuts))
        std::sort(cuts.begin(), cuts.end());
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        if (std::abs(cuts[i] - t) < minimumCutDistance)
            return int(i);
    }
    return activeSegmentIndex();
}

// -1 stands both for no active segment and for an active first segment, which has nothing before
// it.
int CutPointStore::previousSegmentIndex() const
{
    const int a = activeSegmentIndex();
    return a >= 1 ? a - 1 : -1;
}

// The value stored here is what goToCutPoint compares its target with when it decides whether to
// skip the follow scroll.
void CutPointStore::updateActiveSegmentHighlight()
{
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
    // Stays none when the name is missing, blank or the same as the default. Such a segment shows
    // a name made from its current position, so the number follows when cuts are added or removed
    // before it.
    std::optional<QString> newName;
    if (name) {
        // Spaces and tabs only: a line break is kept as the user typed it.
        QString trimmed = *name;
        auto isBlank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
        while (!trimmed.isEmpty() && isBlank(trimmed.front()))
            trimmed.remove(0, 1);
        while (!trimmed.isEmpty() && isBlank(trimmed.back()))
            trimmed.chop(1);
        if (!trimmed.isEmpty() && trimmed != defaultSegmentName(index))
            newName = trimmed;
    }
    // Compared after trimming, so retyping the same name with extra spaces adds no undo step.
    if (m_segments[index].name == newName)
        return;
    editSegment(index, true, [&](SegmentProperties &segment) { segment.name = newName; });
}

void CutPointStore::setSegmentGroup(int index, const std::optional<QString> &groupId)
{
    if (index < 0 || index >= m_segments.size())
        return;
    std::optional<QString> newGroup;
    // A valid letter is stored in upper case, so "a" and "A" are the same group. A value that is
    // not valid clears the group.
    if (SegmentGroupSetting::isValidLetter(groupId))
        newGroup = groupId->toUpper();
    if (m_segments[index].groupId == newGroup)
        return;
    editSegment(index, true, [&](SegmentProperties &segment) { segment.groupId = newGroup; });
}

// The common path for changing one segment; the caller has checked the index. The edit runs on a
// copy, so setSegments can compare old and new and signal a real change. The history entry and the
// save do not depend on that comparison, so setters with a value to compare do so before calling.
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
    // Saved like other edits, but without an undo step of its own: the user's next undo should
    // take back an edit, not the record of an export.
    editSegment(index, false, [&](SegmentProperties &segment) { segment.videoExported = true; });
}

void CutPointStore::markAudioExported(int index)
{
    if (index < 0 || index >= m_segments.size())
        return;
    editSegment(index, false, [&](SegmentProperties &segment) { segment.audioExported = true; });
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
    const int index = previousSegmentIndex();
    // Reported apart from a missing current segment, so that the caller can tell the two cases
    // apart.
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

std::optional<VideoInfo> CutPointStore::currentVideoInfo() const
{
    if (const CutPointPlayback *player = video())
        return player->videoInfo();
    return std::nullopt;
}

// Without a source no built-in id is known, which makes toggleDefaultExport fall back to master
// and isLostPreset report such presets as lost.
bool CutPointStore::hasBuiltInPreset(const QString &presetId) const
{
    const ExportPresetSource *source = m_exportPresetSource.get();
    return source && source->hasBuiltInPreset(presetId);
}

// Puts the user's default export choice on a segment, or takes it off when the segment already
// carries it. The target is settled first, then compared with the current mark, and settings are
// built only when they are needed.
CutPointStore::SegmentMarkOutcome CutPointStore::toggleDefaultExport(int index)
{
    // Also catches the -1 that markTargetSegmentIndex returns when there is no segment to mark.
    if (index < 0 || index >= m_segments.size())
        return {SegmentMarkOutcome::Kind::noCurrentSegment, {}};
    const SegmentProperties &segment = m_segments[index];
    if (segment.isDiscarded)
        return {SegmentMarkOutcome::Kind::discardedSegment, {}};

    enum class Target { userPreset, builtinPreset, master };
    // Master is the fallback: it stays when no preset store is attached, when no preset is the
    // default, or when the default built-in id is unknown to the source.
    Target target = Target::master;
    std::optional<PresetLookup::UserPreset> userPreset;
    std::optional<QString> builtInId;
    if (const PresetLookup *presets = m_presetStore.get()) {
        userPreset = presets->defaultPreset();
        if (userPreset) {
            target = Target::userPreset;
        } else {
            builtInId = presets->defaultBuiltInPresetId();
            if (builtInId && hasBuiltInPreset(*builtInId))
                target = Target::builtinPreset;
        }
    }

    // A reference into m_segments: it must not be read after setSegmentExportSettings, which
    // replaces that list.
    const std::optional<SegmentExportSettings> &current = segment.exportSettings;
    bool carriesTarget = false;
    // Only the kind and the preset id are compared, not the resolved settings. A segment marked
    // with the same preset before that preset was changed is therefore cleared, not refreshed.
    if (current) {
        switch (target) {
        case Target::userPreset:
            carriesTarget = current->type == ExportType::userPreset && current->presetId == userPreset->id;
            break;
        case Target::builtinPreset:
            carriesTarget = current->type == ExportType::builtinPreset && current->presetId == builtInId;
            break;
        case Target::master:
            carriesTarget = current->type == ExportType::master;
            break;
        }
    }
    if (carriesTarget) {
        setSegmentExportSettings(index, std::nullopt);
        return {SegmentMarkOutcome::Kind::toast,
                L10nRuntime::text(L10nKeys::Message::exportMarkCleared,
                                  {segmentDisplayName(index), segmentTimeRangeText(index)})};
    }

    const std::optional<VideoInfo> info = currentVideoInfo();
    const ExportPresetSource *source = m_exportPresetSource.get();
    std::optional<SegmentExportSettings> built;
    QString targetName;
    QString label;
    switch (target) {
    case Target::userPreset:
        label = QStringLiteral("user-preset");
        built = m_presetStore->userPresetToSegmentExportSettings(userPreset->id, info, true);
        targetName = userPreset->name;
        break;
    case Target::builtinPreset:
        label = QStringLiteral("builtin-preset");
        // The source cannot be null here, since this target is chosen only after hasBuiltInPreset
        // has found the id in it.
        built = source->buildBuiltInPresetExportParams(*builtInId, info);
        targetName = LocalizedDomain::builtInPresetName(*builtInId);
        break;
    case Target::master:
        label = QStringLiteral("master");
        targetName = LocalizedDomain::exportType(LocalizedDomain::ExportType::master);
        if (source) {
            built = source->buildPresetExportParams(ExportType::master, info);
        } else {
            // Without the export engine at hand a stream copy needs nothing
            // but its kind and the current layout.
            SegmentExportSettings master;
            master.type = ExportType::master;
            master.paramVersion = 2;
            built = master;
        }
        break;
    }
    // When no settings could be built the segment keeps its old mark, and the caller gets the same
    // outcome as for a missing segment.
    if (!built) {
        qCCritical(AppLog::cutPoint).noquote() << QStringLiteral("toggleDefaultExport: 构建默认导出设置失败（type=%1）").arg(label);
        return {SegmentMarkOutcome::Kind::noCurrentSegment, {}};
    }
    setSegmentExportSettings(index, built);
    return {SegmentMarkOutcome::Kind::toast,
            L10nRuntime::text(L10nKeys::Message::exportMarked,
                              {targetName, segmentDisplayName(index), segmentTimeRangeText(index)})};
}

CutPointStore::SegmentMarkOutcome CutPointStore::toggleDiscardMark(int index)
{
    if (index < 0 || index >= m_segments.size())
        return {SegmentMarkOutcome::Kind::noCurrentSegment, {}};
    // Read before the toggle, because the message depends on the state being left. Only the
    // discard flag flips, so a segment's export settings return unchanged when it is restored.
    const bool wasDiscarded = m_segments[index].isDiscarded;
    toggleDiscardSegment(index);
    const auto &key = wasDiscarded ? L10nKeys::Message::discardRestored : L10nKeys::Message::discarded;
    return {SegmentMarkOutcome::Kind::toast,
            L10nRuntime::text(key, {segmentDisplayName(index), segmentTimeRangeText(index)})};
}

QString CutPointStore::segmentDisplayName(int index) const
{
    if (index >= 0 && index < m_segments.size() && m_segments[index].name)
        return *m_segments[index].name;
    return defaultSegmentName(index);
}

// Numbers are counted from 1 and padded to three digits: index 0 with prefix "A" gives "A-001",
// and index 999 gives "A-1000". An empty prefix takes the localized one. setSegmentName and
// loadProject compare against this text to decide whether a name is worth storing.
QString CutPointStore::defaultSegmentName(int index) const
{
    const QString prefix = m_segmentPrefix.isEmpty() ? L10nRuntime::text(L10nKeys::Segment::defaultPrefix) : m_segmentPrefix;
    return prefix + QLatin1Char('-') + QString::asprintf("%03d", index + 1);
}

// Empty when no segment has this index or the video has no length yet.
QString CutPointStore::segmentTimeRangeText(int index) const
{
    for (const CutSegment &s : cutSegments()) {
        if (s.id == index)
            return QLatin1Char('[') + TimeUtils::formatTime(s.start) + QLatin1Char('-') + TimeUtils::formatTime(s.end)
                + QLatin1Char(']');
    }
    return {};
}

double CutPointStore::totalAvailableDuration() const
{
    // Adds up the pieces not discarded. With a length of 10, cuts at 3 and 7 and the middle piece
    // discarded, 3 and 3 give 6.
    double total = 0;
    for (const CutSegment &s : cutSegments()) {
        if (s.id < m_segments.size() && !m_segments[s.id].isDiscarded)
            total += s.duration;
    }
    return total;
}

double CutPointStore::utilizationRate() const
{
    const CutPointPlayback *player = video();
    if (!player || !(player->duration() > 0))
        return 0;
    // A percentage: 6 of 10 seconds kept gives 60. The length was checked above, so there is no
    // division by zero.
    return totalAvailableDuration() / player->duration() * 100;
}

// Tells whether a mark can no longer be traced to a preset. Settings kept in raw form count as
// lost whatever their type, and so do those of layout 1 or older unless the type is a stream or
// special export. After that, only the two preset types need a lookup, and both are lost when
// there is nothing to look them up in.
bool CutPointStore::isLostPreset(const SegmentExportSettings &s) const
{
    if (s.preservedRawSettings)
        return true;
    if (s.paramVersion <= 1 && !ExportTypes::isStreamOrSpecialExport(s.type))
        return true;
    switch (s.type) {
    case ExportType::userPreset: {
        const PresetLookup *presets = m_presetStore.get();
        return !s.presetId || !presets || !presets->userPreset(*s.presetId);
    }
    case ExportType::builtinPreset:
        return !s.presetId || !hasBuiltInPreset(*s.presetId);
    default:
        return false;
    }
}

QList<SegmentStatusStatistic> CutPointStore::segmentStatusStatistics() const
{
    // Builds one row for each distinct combination of discard flag, export type, preset and lost
    // flag, adding up the count and duration of the segments that share it.
    QList<SegmentStatusStatistic> rows;
    for (const CutSegment &segment : cutSegments()) {
        if (segment.id >= m_segments.size())
            continue;
        const SegmentProperties &p = m_segments[segment.id];
        SegmentStatusStatistic key;
        // Discarding outweighs a mark: the export settings are not looked at, so all discarded
        // segments share one row.
        if (p.isDiscarded) {
            key.isDiscarded = true;
        } else if (p.exportSettings) {
            const SegmentExportSettings &s = *p.exportSettings;
            key.exportType = s.type;
            // The id is taken over for the two preset types alone, so an id left on another type
            // cannot split its row.
            if (s.type == ExportType::userPreset || s.type == ExportType::builtinPreset)
                key.presetID = s.presetId;
            key.isLostPreset = isLostPreset(s);
        }
        auto row = std::find_if(rows.begin(), rows.end(), [&](const SegmentStatusStatistic &r) {
            return r.isDiscarded == key.isDiscarded && r.exportType == key.exportType && r.presetID == key.presetID
                && r.isLostPreset == key.isLostPreset;
        });
        if (row != rows.end()) {
            row->count += 1;
            row->duration += segment.duration;
        } else {
            key.count = 1;
            key.duration = segment.duration;
            rows.append(key);
        }
    }
    // Discarded segments come first, then marked ones in the order of the export type values and
    // by preset id, then those without a mark. The lost flag is not part of the key, and the
    // stable sort keeps rows that differ only in it in the order they were met.
    auto sortKey = [](const SegmentStatusStatistic &r) {
        const int kind = r.isDiscarded ? 0 : (r.exportType ? 1 : 2);
        const int position = r.exportType ? int(*r.exportType) : 0;
        return std::make_tuple(kind, position, r.presetID.value_or(QString()));
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const SegmentStatusStatistic &a, const SegmentStatusStatistic &b) { return sortKey(a) < sortKey(b); });
    return rows;
}

// ---------------------------------------------------------------- export settings

void CutPointStore::setSegmentExportSettings(int index, const std::optional<SegmentExportSettings> &settings)
{
    if (index < 0 || index >= m_segments.size())
        return;
    // Setting what is already there, or clearing an empty mark, adds no undo step. None removes
    // the mark.
    if (m_segments[index].exportSettings == settings)
        return;
    editSegment(index, true, [&](SegmentProperties &segment) { segment.exportSettings = settings; });
}

// Resolves the settings of segments marked with a user preset again, so that they match the preset
// as it is now. A segment whose preset is gone or cannot be resolved keeps its stored settings. No
// undo step is recorded.
void CutPointStore::refreshTemplateExportSettings()
{
    const PresetLookup *presets = m_presetStore.get();
    if (!presets)
        return;
    const std::optional<VideoInfo> info = currentVideoInfo();
    QList<SegmentProperties> segments = m_segments;
    bool changed = false;
    for (SegmentProperties &segment : segments) {
        if (!segment.exportSettings || segment.exportSettings->type != ExportType::userPreset
            || !segment.exportSettings->presetId)
            continue;
        const SegmentExportSettings &s = *segment.exportSettings;
        if (!presets->userPreset(*s.presetId))
            continue;
        std::optional<SegmentExportSettings> fresh = presets->userPresetToSegmentExportSettings(*s.presetId, info, false);
        if (!fresh)
            continue;
        // The snapshots belong to the segment, not the preset, so they are carried over. This must
        // come before the comparison, or a segment with snapshots would look changed when its
        // preset is not.
        fresh->resolvedSnapshots = s.resolvedSnapshots;
        fresh->paramVersion = 2;
        if (*fresh != s) {
            segment.exportSettings = std::move(fresh);
            changed = true;
        }
    }
    if (!changed)
        return;
    setSegments(std::move(segments));
    qCInfo(AppLog::cutPoint).noquote() << "导出前刷新片段用户预设导出设置（按 presetId 实时解析）";
    scheduleProjectSave();
}

// Brings the snapshots of prepared settings back into the segments. Only the snapshots and the
// layout number are written, so other settings changed in the meantime stay as they are.
void CutPointStore::applyPreparedExportSettings(const QList<PreparedExportSettings> &prepared)
{
    QList<SegmentProperties> segments = m_segments;
    bool changed = false;
    for (const PreparedExportSettings &q : prepared) {
        const qint64 i = q.segmentId;
        // The id serves as a position. Segments that no longer exist or have lost their mark since
        // the preparation are passed over.
        if (i < 0 || i >= segments.size() || !segments[i].exportSettings)
            continue;
        SegmentExportSettings &s = *segments[i].exportSettings;
        if (s.resolvedSnapshots == q.settings.resolvedSnapshots)
            continue;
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

// Gives segments with an unrecognised preset id their proper type once the id can be found. Ids
// still not found stay as they are, so a later call can try again. True means that at least one
// segment was changed.
bool CutPointStore::reconcileUnknownPresets()
{
    if (m_segments.isEmpty())
        return false;
    const PresetLookup *presets = m_presetStore.get();
    QList<SegmentProperties> segments = m_segments;
    bool changed = false;
    for (SegmentProperties &segment : segments) {
        if (!segment.exportSettings || segment.exportSettings->type != ExportType::unknownPreset
            || !segment.exportSettings->unrecognizedPresetId)
            continue;
        SegmentExportSettings &s = *segment.exportSettings;
        const QString id = *s.unrecognizedPresetId;
        // Built-in presets are asked first, so they win if a user preset has the same id.
        if (hasBuiltInPreset(id)) {
            s.type = ExportType::builtinPreset;
            s.presetId = id;
            s.unrecognizedPresetId.reset();
            s.presetNameSnapshot.reset();
            changed = true;
        } else if (presets) {
            if (const auto preset = presets->userPreset(id)) {
                s.type = ExportType::userPreset;
                s.presetId = preset->id;
                s.unrecognizedPresetId.reset();
                // A user preset's name is stored with the mark; for a built-in preset it is
                // dropped, as its name can be had from the id.
                s.presetNameSnapshot = preset->name;
                changed = true;
            }
        }
    }
    if (!changed)
        return false;
    setSegments(std::move(segments));
    qCInfo(AppLog::cutPoint).noquote() << "已恢复可识别的未知预设";
    scheduleProjectSave();
    return true;
}

// ---------------------------------------------------------------- load and save

void CutPointStore::scheduleProjectSave()
{
    // Without an open video there is no project file to write to, so the change stays in memory.
    const CutPointPlayback *player = video();
    if (!player)
        return;
    const QString path = player->videoPath();
    if (path.isEmpty())
        return;
    if (!m_pendingSavePath.isEmpty() && m_pendingSavePath != path) {
        // Still pending for another video: that state is written, not dropped.
        flushPendingSave();
    }
    m_pendingSavePath = path;
    armSaveTimer(path);
}

void CutPointStore::armSaveTimer(const QString &path)
{
    m_saveTimer->start(saveDelay, [this, path] {
        // The callback acts only for the path it was armed with, and not after that save was
        // flushed or replaced by one for another video.
        if (m_pendingSavePath != path)
            return;
        m_pendingSavePath.clear();
        const CutPointPlayback *current = video();
        // The record is built from the live lists, so nothing is written here once the player
        // shows another video.
        if (!current || current->videoPath() != path)
            return;
        startSave(path);
    });
}

// Saves at once without waiting for the delay. The old error stays until the write succeeds, and a
// path whose project was not loaded is still refused by startSave.
void CutPointStore::retryProjectSave()
{
    const CutPointPlayback *player = video();
    if (!player || player->videoPath().isEmpty())
        return;
    startSave(player->videoPath());
}

void CutPointStore::clearProjectSaveError()
{
    setProjectSaveError(std::nullopt);
}

// Starts the waiting save now but does not wait for it to end. The pending path is cleared first,
// so the timer's callback would find nothing to do.
void CutPointStore::flushPendingSave()
{
    if (m_pendingSavePath.isEmpty())
        return;
    const QString path = m_pendingSavePath;
    m_pendingSavePath.clear();
    m_saveTimer->stop();
    startSave(path);
}

// The blocked path is set when a load starts and lifted when it ends with or without a project.
// After a failed load it stays until a reset or a new load, and an empty one blocks nothing.
bool CutPointStore::isSaveBlocked(const QString &videoPath) const
{
    return !m_saveBlockedPath.isEmpty() && m_saveBlockedPath == videoPath;
}

ProjectData CutPointStore::buildRecord(const QString &videoPath) const
{
    // Stays none when the video file is missing or its time cannot be read; otherwise it is stored
    // in UTC, so a change of time zone does not look like a changed file.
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

void CutPointStore::startSave(const QString &videoPath)
{
    if (!m_projectRepository || videoPath.isEmpty())
        return;
    if (isSaveBlocked(videoPath)) {
        qCWarning(AppLog::cutPoint).noquote() << "saveProject skipped: the project file was not loaded:" << videoPath;
        return;
    }
    // The record holds the state of this moment; edits made while it is being
    // written go into the next scheduled save.
    // The task runs on by itself; it reports back through the store if the
    // store still exists when the write ends.
    QCoro::Task<void> detached = saveRecord(buildRecord(videoPath), videoPath);
    Q_UNUSED(detached);
}

// The record and the path are taken by value because this coroutine goes on after the caller's
// variables are gone.
QCoro::Task<void> CutPointStore::saveRecord(ProjectData record, QString videoPath)
{
    // The store may be destroyed during the write. The guarded pointer reveals that, and the local
    // share of the repository keeps the object doing the writing alive.
    const QPointer<CutPointStore> self(this);
    const std::shared_ptr<ProjectRepository> repository = m_projectRepository;
    std::optional<QString> failure;
    try {
        auto saving = repository->save(std::move(record), videoPath);
        co_await std::move(saving);
    } catch (const std::exception &error) {
        // Kept for later so that the success and failure paths both pass the check for a vanished
        // store before touching a member.
        failure = errorDescription(error);
    }
    if (!self)
        co_return;
    if (!failure) {
        // A successful write settles an earlier failure, as it holds the newer state.
        setProjectSaveError(std::nullopt);
        co_return;
    }
    ProjectPersistenceErrorInfo info;
    info.message = *failure;
    info.projectURL = ProjectRepository::projectFilePath(videoPath);
    setProjectSaveError(info);
    qCCritical(AppLog::cutPoint).noquote() << "saveProject 失败:" << *failure;
}

// Reads the project of the open video, repairs it and adopts it. Across the wait it relies on
// local copies alone; afterwards it checks in turn that the store exists, that the load is still
// the latest and that reading worked.
QCoro::Task<ProjectLoadResult> CutPointStore::loadProject()
{
    const CutPointPlayback *player = video();
    if (!m_projectRepository || !player || player->videoPath().isEmpty())
        co_return ProjectLoadResult::noFile();
    const QString path = player->videoPath();
    const QString projectPath = ProjectRepository::projectFilePath(path);
    // Marks this load as the latest. If it gets number 1 and resetState then raises the counter to
    // 2, the result finds 1 against 2 and is dropped.
    const quint64 generation = ++m_loadGeneration;
    const QPointer<CutPointStore> self(this);
    const std::shared_ptr<ProjectRepository> repository = m_projectRepository;
    // Until the stored project is adopted, nothing may be written over it.
    m_saveBlockedPath = path;

    std::optional<ProjectData> loaded;
    std::optional<QString> failure;
    try {
        auto loading = repository->load(path);
        loaded = co_await std::move(loading);
    } catch (const std::exception &error) {
        failure = errorDescription(error);
    }
    if (!self)
        co_return ProjectLoadResult::superseded();
    if (generation != m_loadGeneration) {
        // Another video was opened (or this one reset) while reading: the
        // result belongs to nobody now.
        qCInfo(AppLog::cutPoint).noquote() << "loadProject: result dropped, the open video changed:" << path;
        // The blocked path is left alone, since by now it may belong to the newer load.
        co_return ProjectLoadResult::superseded();
    }
    if (failure) {
        qCCritical(AppLog::cutPoint).noquote() << "loadProject 失败:" << *failure;
        ProjectPersistenceErrorInfo info;
        info.message = *failure;
        info.projectURL = projectPath;
        // The block stays in place, so edits made after the failure cannot replace a file that may
        // still hold the user's work.
        co_return ProjectLoadResult::failed(info);
    }
    // Lifted for a missing file too, or the first save could not create one.
    m_saveBlockedPath.clear();
    if (!loaded)
        co_return ProjectLoadResult::noFile();

    ProjectData &r = *loaded;
    QList<double> cuts = r.cutPoints;
    QList<SegmentProperties> segments = r.segments;
    if (segments.isEmpty())
        segments.append(SegmentProperties(0));

    // Repair a file whose lists do not fit together, keeping what can be kept:
    // left as it is, the first edit would rebuild every segment as a default
    // and wipe all names, groups and marks.
    if (!isSorted(cuts)) {
        qCWarning(AppLog::cutPoint).noquote() << "loadProject: cut points were not in order; sorted";
        std::sort(cuts.begin(), cuts.end());
    }
    // For 3 cuts 4 segments are expected: of 6 the last 2 are dropped, and 2 are filled up with 2
    // default ones.
    const qsizetype expected = cuts.size() + 1;
    if (segments.size() > expected) {
        qCWarning(AppLog::cutPoint).noquote()
            << QStringLiteral("loadProject: %1 segments for %2 cut points; dropped the last %3")
                   .arg(segments.size())
                   .arg(cuts.size())
                   .arg(segments.size() - expected);
        segments.resize(expected);
    } else if (segments.size() < expected) {
        qCWarning(AppLog::cutPoint).noquote()
            << QStringLiteral("loadProject: %1 segments for %2 cut points; added %3 default segments")
                   .arg(segments.size())
                   .arg(cuts.size())
                   .arg(expected - segments.size());
        while (segments.size() < expected)
            segments.append(SegmentProperties(segments.size()));
    }
    // Ids from the file are not relied on; the position decides.
    for (qsizetype i = 0; i < segments.size(); ++i)
        segments[i].id = i;

    for (SegmentProperties &segment : segments) {
        // A group dropped here does not count as cleaning, so by itself it causes no save.
        if (segment.groupId && !SegmentGroupSetting::isValidLetter(segment.groupId))
            segment.groupId.reset();
    }
    // Must come before the loop below, because defaultSegmentName builds the names to compare from
    // this prefix.
    setSegmentPrefix(r.segmentPrefix);
    bool cleaned = false;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        SegmentProperties &segment = segments[i];
        // A stored name equal to the default is cleared, so that it is numbered afresh when the
        // segment moves.
        if (segment.name && *segment.name == defaultSegmentName(int(i))) {
            segment.name.reset();
            cleaned = true;
        }
        if (segment.exportSettings && ExportTypes::isStreamOrSpecialExport(segment.exportSettings->type)) {
            SegmentExportSettings &s = *segment.exportSettings;
            // Stream and special exports use no preset, so fields left over from one are removed
            // and the tidied state is written back.
            if (s.presetId || s.unrecognizedPresetId || s.presetNameSnapshot) {
                s.presetId.reset();
                s.unrecognizedPresetId.reset();
                s.presetNameSnapshot.reset();
                cleaned = true;
            }
        }
    }
    setCutPoints(std::move(cuts));
    setSegments(std::move(segments));
    if (cleaned)
        scheduleProjectSave();
    // Works on m_segments, so it has to follow setSegments. It schedules its own save when it
    // resolves something.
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
    // The edits of the video being left are written now rather than dropped.
    flushPendingSave();
    m_saveTimer->stop();
    // Makes a load still being read count as superseded, so it cannot fill the emptied store.
    ++m_loadGeneration;
    // Lifted after the flush above, so pending edits of a project that was not loaded are still
    // held back from its file.
    m_saveBlockedPath.clear();
    clearCutPointsAndEditing();
    setSegmentPrefix(QString());
    setSegmentSkip(true);
    setLastActiveSegmentIndex(-1);
    // Otherwise an undo could bring the cuts of the previous video into the next one.
    m_history.clear();
    setProjectSaveError(std::nullopt);
}
