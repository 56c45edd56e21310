#pragma once

#include "Models/Segment/CutSegment.h"
#include "Models/Segment/SegmentMergePreview.h"
#include "Models/Segment/SegmentProperties.h"
#include "Models/Segment/SegmentSeamInteraction.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>
#include <optional>

class CutPointStore;

// The segment list as one column of items: row, seam, row, seam, row. Item
// 2i is segment i; item 2i + 1 is the seam (cut point i) between segments i
// and i + 1. Edits of the cut points arrive as inserted, removed and changed
// item ranges found by comparing the previous segments with the new ones, so
// a view keeps its scroll position and repaints only what it shows.
class SegmentListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IsSeamRole = Qt::UserRole + 1,
        SegmentIdRole,   // rows: the segment; seams: the segment below
        CutPointIndexRole, // seams only
        StartRole,
        EndRole,
        IsDiscardedRole,
        IsActiveRole,
    };

    // Everything a row or a seam is drawn from.
    struct Item {
        bool isSeam = false;
        CutSegment segment;          // rows: this segment; seams: the lower one
        CutSegment previous;         // seams: the upper segment
        SegmentProperties properties; // rows
        bool hasProperties = false;
        QString displayName;
        bool hasCustomName = false;
        bool isActive = false;
        std::optional<SegmentMergeRole> mergeRole;
        std::optional<QString> mergeFlagText;
        int cutPointIndex = -1;      // seams
        bool seamHovered = false;
        std::optional<SegmentMergePreview> seamPreview;
    };

    // The seam under the pointer and the merge it previews (the list controller's).
    using SeamInteraction = std::function<const std::optional<SegmentSeamInteraction> &()>;

    SegmentListModel(CutPointStore *store, SeamInteraction seamInteraction, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    Item item(int row) const;
    qsizetype segmentCount() const { return m_segments.size(); }
    const QList<CutSegment> &segments() const { return m_segments; }
    static int rowOfSegment(int segmentId) { return segmentId * 2; }
    static int rowOfSeam(int cutPointIndex) { return cutPointIndex * 2 + 1; }

    // Re-reads the store and reports what changed.
    void refresh();
    // Repaints the rows of these segments (active, merge roles).
    void segmentsChangedAt(const QList<int> &segmentIds);
    void seamChangedAt(int cutPointIndex);

    // What segment `position` becomes in the merge a seam interaction previews
    // (also while the preview fades out), and the flag it shows.
    static std::optional<SegmentMergeRole> mergeRoleIn(const std::optional<SegmentSeamInteraction> &interaction,
                                                       int position);
    static std::optional<QString> mergeFlagTextIn(const std::optional<SegmentSeamInteraction> &interaction,
                                                  int position);

Q_SIGNALS:
    void segmentCountChanged();

private:
    int itemCount(qsizetype segments) const { return segments == 0 ? 0 : int(segments * 2 - 1); }
    void insertSegments(qsizetype at, qsizetype count, const QList<CutSegment> &newSegments,
                        const QList<SegmentProperties> &newProperties);
    void removeSegments(qsizetype at, qsizetype count);
    void updateActive();

    CutPointStore *m_store;
    SeamInteraction m_seamInteraction;
    QList<CutSegment> m_segments;
    QList<SegmentProperties> m_properties;
    int m_active = -1;
};
