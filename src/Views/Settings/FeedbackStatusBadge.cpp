/*
 * Draws a status as coloured text on a rounded capsule, measured with the same font it is painted
 * in; setStatus() supplies both values and schedules the redraw.
 */
#include "Views/Settings/FeedbackStatusBadge.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QFont badgeFont()
{
    QFont font = Typography::micro();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

FeedbackStatusBadge::FeedbackStatusBadge(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FeedbackStatusBadge::setStatus(const QString &text, const QColor &color)
{
    if (m_text == text && m_color == color)
        return;
    // Compared before m_text is overwritten. The size depends on the text alone, so a new colour
    // needs just a repaint.
    const bool resized = m_text != text;
    m_text = text;
    m_color = color;
    setAccessibleName(text);
    if (resized)
        updateGeometry();
    update();
}

QSize FeedbackStatusBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(m_text) + 14, metrics.height() + 4};
}

void FeedbackStatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 60 by 18 widget gives a 59 by 17 box, whose radius of 8.5 makes the ends fully round.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(m_color, 0.12));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(badgeFont());
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
