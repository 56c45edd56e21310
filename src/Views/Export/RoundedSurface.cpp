/*
 * Paints a rounded shape over the widget's area, skipping the fill or the border when its colour
 * source is empty.
 */
#include "Views/Export/RoundedSurface.h"

#include <QPainter>
#include <QPainterPath>

RoundedSurface::RoundedSurface(double radius, ColorSource fill, ColorSource stroke, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill)), m_stroke(std::move(stroke))
{
}

void RoundedSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so half a point of inset keeps the border inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A widget 24 high gives 23 / 2 = 11.5.
    const double radius = m_radius < 0 ? area.height() / 2 : m_radius;
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    if (m_fill)
        painter.fillPath(path, m_fill());
    if (m_stroke) {
        painter.setPen(QPen(m_stroke(), 1));
        painter.drawPath(path);
    }
}
