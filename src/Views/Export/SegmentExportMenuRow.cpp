/*
 * Draws a menu entry by hand on top of QAbstractButton, which supplies clicks and keyboard
 * handling. The selected state is fixed at construction, so a changed choice needs a new row.
 */
#include "Views/Export/SegmentExportMenuRow.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

SegmentExportMenuRow::SegmentExportMenuRow(const QString &title, bool isSelected, QWidget *parent)
    : QAbstractButton(parent), m_selected(isSelected)
{
    setText(title);
    setFont(Typography::system(12));
    setFixedHeight(26);
    // Has Qt repaint the row when the pointer enters or leaves; paintEvent reads underMouse().
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(false);
    setAccessibleName(title);
    // The check mark is merely painted, so assistive tools learn of it here.
    if (isSelected)
        setAccessibleDescription(QStringLiteral("selected"));
}

namespace {

// Either side of the title, and the room of the check mark after it.
constexpr double kPadding = 8;
constexpr double kMarkWidth = 18;

} // namespace

QSize SegmentExportMenuRow::sizeHint() const
{
    // The whole title: the menu is as wide as its longest entry, never shortening one.
    const double title = QFontMetricsF(font()).horizontalAdvance(text());
    // A selected title 200.3 wide gives 200.3 + 16 + 18, rounded up to 235; a plain one of 100
    // gives 116 and is raised to 188, the popover's minimum of 200 less its two margins of 6.
    return QSize(std::max(188, int(std::ceil(title + 2 * kPadding + (m_selected ? kMarkWidth : 0)))), 26);
}

void SegmentExportMenuRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 5, 5);
    // Hover and focus win over the tint of the selected row.
    if (underMouse() || hasFocus())
        p.fillPath(shape, Palette::hover());
    else if (m_selected)
        p.fillPath(shape, Palette::activeSoft());
    const QRectF content = r.adjusted(kPadding, 0, -kPadding, 0);
    // The same room sizeHint reserves, so the title is cut only in a row narrower than its hint.
    const double mark = m_selected ? kMarkWidth : 0;
    const QFontMetricsF metrics(font());
    p.setPen(Palette::textPrimary());
    p.drawText(content.adjusted(0, 0, -mark, 0), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(text(), Qt::ElideRight, content.width() - mark));
    if (m_selected)
        AppIcons::paint(p, QRectF(content.right() - 10, content.top(), 10, content.height()),
                        QStringLiteral("checkmark"), 10, Palette::active());
}
