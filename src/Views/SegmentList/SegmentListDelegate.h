#pragma once

#include <QRect>
#include <QStyledItemDelegate>

class SegmentListModel;

// Paints the rows and seams of the segment list. Only the row and the seam
// under the pointer or with focus carry real widgets (see the overlays); the
// delegate leaves their content out so nothing is drawn twice.
class SegmentListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int wideRowHeight = 34;
    static constexpr int compactRowHeight = 50;
    static constexpr int seamHeight = 16;

    // Where the parts of a row go, shared with the row overlay.
    struct RowGeometry {
        QRect name;
        QRect group;
        QRect start;
        QRect end;
        QRect buttons; // export video, export audio, export menu, more
    };
    static constexpr int buttonSize = 22;
    static constexpr int buttonCount = 4;
    static RowGeometry rowGeometry(const QRect &rect, bool compact);

    explicit SegmentListDelegate(const SegmentListModel *model, QObject *parent = nullptr);

    void setCompact(bool compact) { m_compact = compact; }
    bool isCompact() const { return m_compact; }
    // The rows whose content the overlays draw (-1: none).
    void setOverlayRows(int row, int seam)
    {
        m_overlayRow = row;
        m_overlaySeam = seam;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const SegmentListModel *m_model;
    bool m_compact = false;
    int m_overlayRow = -1;
    int m_overlaySeam = -1;
};
