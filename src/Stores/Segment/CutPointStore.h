#pragma once

#include "Models/Export/PreparedExportSettings.h"
#include "Models/Segment/CutSegment.h"
#include "Models/Segment/ProjectData.h"
#include "Models/Segment/ProjectLoadResult.h"
#include "Models/Segment/ProjectPersistenceErrorInfo.h"
#include "Models/Segment/SegmentProperties.h"
#include "Models/Segment/SegmentStatusStatistic.h"
#include "Stores/Config/ExportPresetSource.h"
#include "Stores/Config/PresetLookup.h"
#include "Stores/SaveDelayTimer.h"
#include "Stores/Segment/CutPointHistory.h"
#include "Stores/Segment/CutPointPlayback.h"
#include "Stores/Segment/PointsOfInterestHolder.h"
#include "Stores/Segment/ProjectPersistence.h"
#include "Stores/Segment/SegmentMarks.h"
#include "Stores/Segment/SegmentPresetResolver.h"
#include "Stores/UnsavedEdits.h"
#include "Stores/WeakLink.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ProjectRepository;

// The editing state of the open video: its cut points, one SegmentProperties
// per segment between them, selection and move mode, undo and redo, and the
// delayed save of the project file.
//
// Lives on the interface thread. Every observable field has a getter and a
// change signal that fires only when the value really changes. Invariants
// kept by every edit: `segments` is one longer than `cutPoints`, segment ids
// equal their positions, and `cutPoints` is ascending.
class CutPointStore : public QObject, public UnsavedEdits
{
    Q_OBJECT

public:
    enum class MoveNearestCutPointOutcome { success, noMovableCutPoint, outOfRange, moveModeActive };
    // What a cut at the playhead did: made, or refused (and why). A cut closer
    // than minimumCutDistance to either end or to another cut would leave a
    // segment too short to hold a frame.
    enum class AddCutPointOutcome { added, noVideo, nearStart, nearEnd, nearCutPoint };

    using SegmentMarkOutcome = ::SegmentMarkOutcome;

    static constexpr int maxHistorySize = 100;
    // Closest a new cut may come to another cut or to either end of the video.
    static constexpr double minimumCutDistance = 0.1;
    static constexpr std::chrono::milliseconds saveDelay{1000};

    explicit CutPointStore(CutPointPlayback *videoStore = nullptr,
                           std::shared_ptr<ProjectRepository> projectRepository = {}, QObject *parent = nullptr);
    // A pending delayed save is written before the store goes away, so an
    // edit made just before quitting is not lost.
    ~CutPointStore() override;

    void attachSubtitleStore(PointsOfInterestHolder *subtitleStore);
    // Also turns marks whose preset was unknown into preset marks where the
    // preset now exists.
    void attachPresetStore(PresetLookup *presetStore);
    void attachExportPresetSource(ExportPresetSource *source);
    // Replaces the delay used by the delayed save (tests drive it in virtual time).
    void setSaveDelayTimer(std::unique_ptr<SaveDelayTimer> timer);

    // Observable state.
    const QList<double> &cutPoints() const { return m_cutPoints; }
    const QList<SegmentProperties> &segments() const { return m_segments; }
    int selectedCutPointIndex() const { return m_selectedCutPointIndex; }
    bool isCutPointEditMode() const { return m_isCutPointEditMode; }
    double originalCutPointTime() const { return m_originalCutPointTime; }
    double cutPointEditStartTime() const { return m_cutPointEditStartTime; }
    const QString &segmentPrefix() const { return m_segmentPrefix; }
    bool segmentSkip() const { return m_segmentSkip; }
    int lastActiveSegmentIndex() const { return m_lastActiveSegmentIndex; }
    bool isQuickCutPanelVisible() const { return m_isQuickCutPanelVisible; }
    bool showPopover() const { return m_showPopover; }
    const std::optional<ProjectPersistenceErrorInfo> &projectSaveError() const { return m_projectSaveError; }

    // Not observable; for menus and tests.
    int historyCount() const { return m_history.undoCount(); }
    int redoCount() const { return m_history.redoCount(); }
    bool hasPendingSave() const { return m_persistence.hasPendingSave(); }

    // --- Cut-point editing ---
    QList<CutSegment> cutSegments() const;
    // Pauses at the playhead and cuts there, unless refused.
    AddCutPointOutcome addCutPoint();
    // `remove` -1 keeps the properties of the segment after the cut, 1 those
    // of the segment before it; anything else does nothing.
    void removeCutPoint(int index, int remove);
    void clearAllCutPoints();
    void undoCutPoint();
    void redoCutPoint();
    void setShowPopover(bool show);
    void hidePopover();

    // --- Move mode and navigation ---
    bool handleMoveCutPointShortcut();
    void cancelCutPointEditMode();
    MoveNearestCutPointOutcome moveNearestCutPointToCurrentTime();
    void goToCutPoint(double time, bool skip);
    bool goToNextSegment();
    bool goToPreviousSegment();
    int activeSegmentIndex() const;
    int markTargetSegmentIndex() const;
    int previousSegmentIndex() const;
    void updateActiveSegmentHighlight();
    void setSegmentSkip(bool skip);
    void toggleQuickCutPanel();

    // --- Segment properties, marks and statistics ---
    void setSegmentName(int index, const std::optional<QString> &name);
    void setSegmentGroup(int index, const std::optional<QString> &groupId);
    void toggleDiscardSegment(int index);
    void markVideoExported(int index);
    void markAudioExported(int index);
    SegmentMarkOutcome toggleCurrentSegmentDefaultExport();
    SegmentMarkOutcome toggleCurrentSegmentDiscarded();
    SegmentMarkOutcome togglePreviousSegmentDefaultExport();
    SegmentMarkOutcome togglePreviousSegmentDiscarded();
    QString segmentDisplayName(int index) const;
    double totalAvailableDuration() const;
    double utilizationRate() const;
    QList<SegmentStatusStatistic> segmentStatusStatistics() const;

    // --- Export settings of segments ---
    void setSegmentExportSettings(int index, const std::optional<SegmentExportSettings> &settings);
    void refreshTemplateExportSettings();
    void applyPreparedExportSettings(const QList<PreparedExportSettings> &prepared);

    // --- Project load and save ---
    // Restarts the one-second delay after which the project file is written.
    void scheduleProjectSave();
    // Writes again what a save could not write, for every video it was for;
    // without any, the open video's project at once (the banner's retry button).
    void retryProjectSave();
    void clearProjectSaveError();
    // Starts writing a pending delayed save now instead of at the end of its
    // delay; nothing when none is pending.
    void flushPendingSave();
    QCoro::Task<ProjectLoadResult> loadProject();
    // Empties the store for another video. A pending delayed save of the
    // previous video is written first, not dropped; edits of it a save could
    // not write stay pending.
    void resetState();

    // --- Edits not on disk (UnsavedEdits): one item per project file a save
    // could not write.
    QList<Item> unsavedEdits() const override;
    void retryUnsaved() override { retryProjectSave(); }
    bool saveAllNow() override { return m_persistence.saveAllNow(); }
    void discardUnsaved() override;
    QList<Content> unsavedContents() const override;
    QMetaObject::Connection observeUnsaved(QObject *context, std::function<void()> onChange) override;

Q_SIGNALS:
    void cutPointsChanged();
    void segmentsChanged();
    void selectedCutPointIndexChanged();
    void isCutPointEditModeChanged();
    void originalCutPointTimeChanged();
    void cutPointEditStartTimeChanged();
    void segmentPrefixChanged();
    void segmentSkipChanged();
    void lastActiveSegmentIndexChanged();
    void isQuickCutPanelVisibleChanged();
    void showPopoverChanged();
    void projectSaveErrorChanged();
    void unsavedEditsChanged();

private:
    CutPointPlayback *video() const { return m_videoStore.get(); }

    void setCutPoints(QList<double> cutPoints);
    void setSegments(QList<SegmentProperties> segments);
    // Replaces segment `index` (already checked) with its edited copy, optionally
    // recording an undo step first, and schedules the project save.
    void editSegment(int index, bool recordHistory, const std::function<void(SegmentProperties &)> &edit);
    // An export's mark: no history step, and saved without postponing a save already due.
    void markSegment(int index, const std::function<void(SegmentProperties &)> &mark);
    // For edits that are known to change the list: skips the comparison.
    void replaceSegments(QList<SegmentProperties> segments);
    void setSelectedCutPointIndex(int index);
    void setCutPointEditMode(bool on);
    void setOriginalCutPointTime(double time);
    void setCutPointEditStartTime(double time);
    void setSegmentPrefix(const QString &prefix);
    void setLastActiveSegmentIndex(int index);
    void setProjectSaveError(std::optional<ProjectPersistenceErrorInfo> error);

    void saveHistoryState();
    CutPointHistory::State currentSnapshot() const { return {m_cutPoints, m_segments}; }
    // Puts an undo or redo step's cut points and segments back and saves the project.
    void restoreSnapshot(CutPointHistory::State snapshot);
    // No cut points, one default segment, and no cut point being edited.
    void clearCutPointsAndEditing();
    void validateDataConsistency();
    // Moves cut point `index` to `time` (already checked to lie between its
    // neighbours), recording an undo step and scheduling the save.
    void moveCutPoint(int index, double time);

    QString defaultSegmentName(int index) const;
    SegmentMarkOutcome toggleDefaultExport(int index);
    SegmentMarkOutcome toggleDiscardMark(int index);
    // Segment `index` (already checked) as the quick marks read it.
    SegmentMarks::Target markTarget(int index) const;
    bool reconcileUnknownPresets();
    std::optional<VideoInfo> currentVideoInfo() const;

    ProjectData buildRecord(const QString &videoPath) const;

    QList<double> m_cutPoints;
    QList<SegmentProperties> m_segments;
    int m_selectedCutPointIndex = -1;
    bool m_isCutPointEditMode = false;
    double m_originalCutPointTime = 0;
    double m_cutPointEditStartTime = 0;
    QString m_segmentPrefix;
    bool m_segmentSkip = true;
    int m_lastActiveSegmentIndex = -1;
    bool m_isQuickCutPanelVisible = true;
    bool m_showPopover = false;
    std::optional<ProjectPersistenceErrorInfo> m_projectSaveError;

    CutPointHistory m_history{maxHistorySize};

    WeakLink<CutPointPlayback> m_videoStore;
    WeakLink<PointsOfInterestHolder> m_subtitleStore;
    SegmentPresetResolver m_presets;
    ProjectPersistence m_persistence;
};
