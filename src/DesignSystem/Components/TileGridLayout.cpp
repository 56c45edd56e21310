/*
 * Arranges tiles in equal columns, wrapping to further rows when the width runs out.
 * heightForWidth() and setGeometry() both run arrange(), the first without moving anything, so the
 * height announced is the height used. Empty items, such as those of hidden widgets, are left out
 * of all measuring and placing but stay in the list.
 */
#include "DesignSystem/Components/TileGridLayout.h"

#include <QWidget>

#include <algorithm>

TileGridLayout::TileGridLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and Qt's base class doesn't delete them. takeAt() hands ownership to
// its caller, here the loop.
TileGridLayout::~TileGridLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TileGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

// The index counts hidden items too. Null past the end is what ends loops like the one in the
// destructor.
QLayoutItem *TileGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

QList<QLayoutItem *> TileGridLayout::shownItems() const
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    return shown;
}

int TileGridLayout::widestHint() const
{
    int widest = 0;
    for (const QLayoutItem *item : shownItems())
        widest = std::max(widest, item->sizeHint().width());
    return widest;
}

// Starts with all shown tiles in one row and drops columns until they fit. Three tiles, the widest
// 100, with spacing 6 need 312; in a room of 250 two columns need 206, so the result is 2. It is
// at least 1, even with no tiles, because arrange() divides by it.
int TileGridLayout::columnsFor(int width) const
{
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right();
    const int widest = widestHint();
    int columns = std::max(1, int(shownItems().size()));
    while (columns > 1 && columns * widest + (columns - 1) * m_spacing > room)
        --columns;
    return columns;
}

QSize TileGridLayout::minimumSize() const
{
    // One column of tiles, each whole.
    const QMargins margins = contentsMargins();
    return QSize(widestHint() + margins.left() + margins.right(), 0);
}

QSize TileGridLayout::sizeHint() const
{
    // One row when there is room for it.
    const QList<QLayoutItem *> shown = shownItems();
    const int n = int(shown.size());
    int height = 0;
    for (const QLayoutItem *item : shown)
        height = std::max(height, item->sizeHint().height());
    const QMargins margins = contentsMargins();
    return QSize(n * widestHint() + std::max(0, n - 1) * m_spacing + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

int TileGridLayout::heightForWidth(int width) const
{
    // The zero height doesn't matter, since arrange() reads only the position and width of the
    // rectangle.
    return arrange(QRect(0, 0, width, 0), false);
}

void TileGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TileGridLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const QList<QLayoutItem *> shown = shownItems();
    const int columns = columnsFor(rect.width());
    // Integer division: 251 pixels in two columns with spacing 6 give tiles of 122, and the odd
    // pixel stays free at the right.
    const int tileWidth = std::max(0, (area.width() - (columns - 1) * m_spacing) / columns);
    int y = area.y();
    for (int first = 0; first < shown.size(); first += columns) {
        int rowHeight = 0;
        for (int i = first; i < std::min(int(shown.size()), first + columns); ++i)
            rowHeight = std::max(rowHeight, shown[i]->sizeHint().height());
        if (apply) {
            for (int i = first; i < std::min(int(shown.size()), first + columns); ++i) {
                const int column = i - first;
                shown[i]->setGeometry(
                    QRect(area.x() + column * (tileWidth + m_spacing), y, tileWidth, rowHeight));
            }
        }
        y += rowHeight + m_spacing;
    }
    // Takes back the gap added after the last row; with no tiles none was added.
    if (!shown.isEmpty())
        y -= m_spacing;
    return y - rect.y() + margins.bottom();
}
