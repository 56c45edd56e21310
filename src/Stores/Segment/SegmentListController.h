#pragma once

#include "Models/Export/SegmentExportSettings.h"
#include "Models/Segment/SegmentSeamInteraction.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

class CutPointPlayback;
class CutPointStore;
class SegmentExportRequester;
class SegmentListModel;
class UserPresetStore;

// The state and the reactions of the segment list panel, apart from drawing:
// the inline rename, the open group picker, the seam under the pointer and
// the merge it previews, the merge waiting for confirmation, the segment whose
// custom export parameters are being edited, the export error to show, and
// follow scrolling. Owns the list model the view draws.
//
// Interface thread only. The stores are not owned and must outlive it.
class SegmentListController : public QObject
{
    Q_OBJECT

public:
    // One merge waiting for the user's confirmation. The cut point's time is
    // kept so that a list changed under the dialog is noticed.
    struct DeleteConfirmation {
        QUuid id;
        int cutPointIndex = 0;
        int direction = 0; // +1 keeps the upper segment, -1 the lower one
        double cutPointTime = 0;
        QString mergedName;
        QString retainedName;

        QString message() const;
    };

    SegmentListController(CutPointStore *cutPointStore, CutPointPlayback *video, QObject *parent = nullptr);
    ~SegmentListController() override;

    CutPointStore *cutPointStore() const { return m_cuts; }
    CutPointPlayback *video() const { return m_video; }
    SegmentListModel *model() const { return m_model; }

    // Null until the export workflow exists; the export controls are hidden then.
    void setExportRequester(SegmentExportRequester *requester);
    SegmentExportRequester *exportRequester() const { return m_export; }
    void setPresetStore(UserPresetStore *presetStore);

    // --- View state ---
    std::optional<int> renamingSegmentId() const { return m_renamingSegmentId; }
    std::optional<QUuid> renameFocusToken() const { return m_renameFocusToken; }
    std::optional<int> customParamsTarget() const { return m_customParamsTarget; }
    std::optional<QString> exportError() const { return m_exportError; }
    std::optional<int> groupPickerSegmentId() const { return m_groupPickerSegmentId; }
    const std::optional<DeleteConfirmation> &confirmingDelete() const { return m_confirmingDelete; }
    const std::optional<SegmentSeamInteraction> &seamInteraction() const { return m_seamInteraction; }

    bool isVideoOpen() const;

    // --- Row actions ---
    // Ends an inline edit first (the view drops focus on `renameChanged`).
    void jump(double time, bool skip);
    void beginRename(int segmentId);
    // Spaces and tabs around the name are dropped; an empty name restores the default.
    void commitRename(int segmentId, const QString &name);
    void cancelRename();
    void handleExportSegment(int segmentId);
    void handleExtractSegmentAudio(int segmentId);
    void openCustomParams(int segmentId);
    void closeCustomParams();
    // A late close from one row never closes a picker another row has just opened.
    void setGroupPickerOpen(int segmentId, bool open);

    // Settings a custom-parameters sheet may start from: none for master,
    // audio, proxy, unknown presets, settings kept raw, or a missing segment.
    std::optional<SegmentExportSettings> customParamsDefaults(int segmentId) const;
    std::optional<double> segmentDuration(int segmentId) const;
    void applyCustomParams(int segmentId, const SegmentExportSettings &settings);
    // Creates a user preset from the settings and points the segment at it.
    // When the preset cannot be written the segment is left as it was and the
    // error is shown; true when applied.
    QCoro::Task<bool> savePresetAndApply(int segmentId, QString name, SegmentExportSettings settings);

    // --- Seams and merging ---
    void handleSeamHover(int seamIndex, bool hovering);
    void updateSeamPreview(int seamIndex, std::optional<SegmentMergePreview> preview);
    std::optional<SegmentMergeRole> mergeRole(int position) const;
    std::optional<QString> mergeFlagText(int position) const;
    // Asks to delete cut point `cutPointIndex`; +1 keeps the upper segment,
    // -1 the lower one. A seam that no longer exists asks nothing.
    void requestMerge(int cutPointIndex, int direction);
    // Deletes the cut point unless the list changed since the request.
    void confirmMerge();
    void cancelMerge();

    // --- Header actions ---
    bool hasExportableSegment() const;
    bool isBatchExportAvailable() const;
    QString batchExportHelp() const;
    void handleBatchExport();
    void handleExtractAudio();
    void clearExportError();
    // The text of the clear-all confirmation, with the current cut-point count.
    QString clearAllMessage() const;
    void clearAllCutPoints();

    // The panel went away: nothing open survives to its next showing.
    void resetViewState();

Q_SIGNALS:
    void renameChanged();
    void customParamsTargetChanged();
    void exportErrorChanged();
    void groupPickerChanged();
    void confirmingDeleteChanged();
    void seamInteractionChanged();
    void exportAvailabilityChanged();
    // Centre the row of this segment (follow scrolling).
    void scrollToSegmentRequested(int segmentId);

private:
    void setExportError(std::optional<QString> error);
    void setSeamInteraction(std::optional<SegmentSeamInteraction> interaction);
    void setConfirmingDelete(std::optional<DeleteConfirmation> confirmation);
    void onSegmentCountMaybeChanged();
    void onLastActiveSegmentChanged();

    CutPointStore *m_cuts;
    CutPointPlayback *m_video;
    SegmentListModel *m_model;
    SegmentExportRequester *m_export = nullptr;
    QMetaObject::Connection m_exportConnection;
    QPointer<UserPresetStore> m_presets;

    std::optional<int> m_renamingSegmentId;
    std::optional<QUuid> m_renameFocusToken;
    std::optional<int> m_customParamsTarget;
    std::optional<QString> m_exportError;
    std::optional<int> m_groupPickerSegmentId;
    std::optional<DeleteConfirmation> m_confirmingDelete;
    std::optional<SegmentSeamInteraction> m_seamInteraction;
    qsizetype m_segmentCount = 0;
};
