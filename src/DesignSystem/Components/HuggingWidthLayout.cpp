/*
 * Sizes and places a single child by clamping its natural width. sizeHint feeds the first item's
 * hint through sizeThatFits without a proposal, while setGeometry hands the child the width the
 * parent really gave. Further items are stored and counted but have no influence on the size.
 */
#include "DesignSystem/Components/HuggingWidthLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

HuggingWidthLayout::HuggingWidthLayout(double minWidth, double maxWidth, QWidget *parent)
    : QLayout(parent), m_minWidth(minWidth), m_maxWidth(maxWidth)
{
    setContentsMargins(0, 0, 0, 0);
}

HuggingWidthLayout::~HuggingWidthLayout()
{
    // A layout owns its items, so those still held are deleted here; takeAt returns null once the
    // list is empty.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void HuggingWidthLayout::setWidthBounds(double minWidth, double maxWidth)
{
    m_minWidth = minWidth;
    m_maxWidth = maxWidth;
    invalidate();
}

QSizeF HuggingWidthLayout::sizeThatFits(const std::optional<QSizeF> &natural, double minWidth, double maxWidth,
                                        std::optional<double> proposedWidth, std::optional<double> proposedHeight)
{
    if (!natural)
        return {0, 0};
    // The order decides: the maximum beats the minimum, and an offer beats both. With bounds 40 to
    // 180, a natural width of 200 becomes 180, an offer of 100 makes it 100, and an offer of 30
    // gives 30.
    double width = natural->width();
    if (width < minWidth)
        width = minWidth;
    if (width > maxWidth)
        width = maxWidth;
    if (proposedWidth && *proposedWidth < width)
        width = *proposedWidth;
    const double height = proposedHeight ? *proposedHeight : natural->height();
    return {width, height};
}

void HuggingWidthLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int HuggingWidthLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *HuggingWidthLayout::itemAt(int index) const
{
    // An index out of range gives null, which is how Qt finds the end when it walks a layout.
    return m_items.value(index);
}

QLayoutItem *HuggingWidthLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize HuggingWidthLayout::sizeHint() const
{
    std::optional<QSizeF> natural;
    if (!m_items.isEmpty())
        natural = QSizeF(m_items.first()->sizeHint());
    const QSizeF s = sizeThatFits(natural, m_minWidth, m_maxWidth, std::nullopt, std::nullopt);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

QSize HuggingWidthLayout::minimumSize() const
{
    // Offered less than the minimum, the child takes what is offered.
    return QSize(0, m_items.isEmpty() ? 0 : m_items.first()->minimumSize().height());
}

void HuggingWidthLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (m_items.isEmpty())
        return;
    QLayoutItem *child = m_items.first();
    // In a height of 22 a child with a hint of 15 keeps 15 and starts 3 px down.
    const int h = std::min(rect.height(), child->sizeHint().height());
    child->setGeometry(QRect(rect.left(), rect.top() + (rect.height() - h) / 2, rect.width(), h));
}
