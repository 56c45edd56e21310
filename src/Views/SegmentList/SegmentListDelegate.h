#pragma once

#include "Models/Segment/SegmentSeamInteraction.h"
#include "Stores/Segment/SegmentListModel.h"
#include "Views/SegmentList/SegmentRowButton.h"
#include "Views/SegmentList/SegmentRowLayout.h"

#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>

#include <functional>

class ConfigStore;
class UserPresetStore;

// Paints the rows and seams of the segment list. Only the row and the seam
// under the pointer or with focus carry real widgets (see the overlays); the
// delegate leaves their live parts out so nothing is drawn twice, and paints
// everything else, in the same places, with the same button painter.
class SegmentListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int wideRowHeight = SegmentRowLayout::wideHeight;
    static constexpr int compactRowHeight = SegmentRowLayout::compactHeight;
    static constexpr int seamHeight = 20;

    // Where the stores are; any may be null. `showsExport` tells whether the
    // export buttons exist.
    struct Context {
        QPointer<ConfigStore> configStore;
        QPointer<UserPresetStore> presetStore;
        std::function<bool()> showsExport;
    };

    explicit SegmentListDelegate(const SegmentListModel *model, QObject *parent = nullptr);

    void setContext(Context context) { m_context = std::move(context); }
    const Context &context() const { return m_context; }
    void setCompact(bool compact) { m_compact = compact; }
    bool isCompact() const { return m_compact; }
    // The rows whose live parts the overlays draw (-1: none).
    void setOverlayRows(int row, int seam)
    {
        m_overlayRow = row;
        m_overlaySeam = seam;
    }
    // How far the seam overlay has faded in (its rest row fades out as much).
    void setSeamOverlayAmount(double amount) { m_seamOverlayAmount = amount; }
    // The row the pointer is on and the one it left, with their eased hover amounts.
    void setHover(int row, double amount, int leftRow, double leftAmount);
    // How far the merge tints and flags have eased in.
    void setMergeAmount(double amount) { m_mergeAmount = amount; }
    // A preview that has just ended, still fading out by `amount` (1: fully there).
    void setFadingMerge(std::optional<SegmentSeamInteraction> interaction, double amount)
    {
        m_fadingMerge = std::move(interaction);
        m_fadingMergeAmount = amount;
    }
    double mergeAmount() const { return m_mergeAmount; }
    double fadingMergeAmount() const { return m_fadingMerge ? m_fadingMergeAmount : 0; }
    // The seam whose buttons just went away; its rest row is back by 1 - `amount`.
    void setFadingSeam(int row, double amount)
    {
        m_fadingSeam = row;
        m_fadingSeamAmount = amount;
    }
    double hoverAmount(int row) const;

    // The layout input and the button looks of a row, shared with the row overlay.
    SegmentRowLayout::Input layoutInput(const SegmentListModel::Item &item, bool compact) const;
    SegmentRowButton::Look look(SegmentRowButton::Kind kind, const SegmentListModel::Item &item, bool compact,
                                bool rowHovered) const;
    QString specLabel(const SegmentListModel::Item &item) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintSeam(QPainter *p, const QRect &rect, const SegmentListModel::Item &item, int row) const;
    void paintRow(QPainter *p, const QRect &rect, const SegmentListModel::Item &item, int row) const;

    const SegmentListModel *m_model;
    Context m_context;
    bool m_compact = false;
    int m_overlayRow = -1;
    int m_overlaySeam = -1;
    double m_seamOverlayAmount = 0;
    int m_hoverRow = -1;
    double m_hoverAmount = 0;
    int m_leftRow = -1;
    double m_leftAmount = 0;
    double m_mergeAmount = 1;
    std::optional<SegmentSeamInteraction> m_fadingMerge;
    double m_fadingMergeAmount = 0;
    int m_fadingSeam = -1;
    double m_fadingSeamAmount = 0;
};
