/*
 * Draws a short text centred on a capsule and sizes itself to that text. The tooltip holds the
 * whole text, for when the drawn one is cut.
 */
#include "Views/Export/CapsuleChip.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

CapsuleChip::CapsuleChip(const QString &text, bool monospaced, double horizontalPadding, QWidget *parent)
    : QWidget(parent), m_text(text), m_padding(horizontalPadding)
{
    setFont(monospaced ? Typography::monospaced(Typography::micro()) : Typography::micro());
    setToolTip(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleChip::sizeHint() const
{
    const double width = QFontMetricsF(font()).horizontalAdvance(m_text) + 2 * m_padding;
    // Rounded up so the text is not elided for a fraction of a point: 25.3 of text with 6 of
    // padding each side gives 38. The floor of 18 equals the height, so a single digit sits on a
    // circle.
    return QSize(int(std::ceil(qMax(width, 18.0))), 18);
}

void CapsuleChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath path;
    path.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(path, Palette::surfaceInset());
    painter.setPen(Palette::textSecondary());
    painter.setFont(font());
    // A layout may still give less width than the hint asks for.
    const QString shown = QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, area.width() - 2 * m_padding);
    painter.drawText(area, Qt::AlignCenter, shown);
}
