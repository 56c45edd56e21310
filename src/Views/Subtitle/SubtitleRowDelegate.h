#pragma once

#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

class SubtitleStore;

// Paints the rows of the subtitle list: a cut divider, or a cue with its time
// range, gender and emotion icons, speaker chip, wrapped text (always plain
// text) and the point-of-interest star. The row under the playhead is
// tinted with an accent bar; the row under the pointer is lightly filled.
// Row heights depend on the width and are kept per cue until either changes.
class SubtitleRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kStarSize = 24;

    explicit SubtitleRowDelegate(SubtitleStore *store, QObject *parent = nullptr);

    void setWidth(int width);
    int width() const { return m_width; }
    void setHoveredCue(int cue) { m_hoveredCue = cue; }
    int hoveredCue() const { return m_hoveredCue; }
    // Forgets the measured heights (another document).
    void clearHeights() { m_heights.clear(); }

    // The star's rectangle inside a row's rectangle.
    static QRect starRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    static QString timeRangeText(double start, double end);
    static QString genderSymbol(const QString &gender);
    static QString emotionSymbol(const QString &emotion);

private:
    int textWidth() const;

    QPointer<SubtitleStore> m_store;
    int m_width = 320;
    int m_hoveredCue = -1;
    mutable QHash<int, int> m_heights;
};
