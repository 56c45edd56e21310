/*
 * Painting reads both colour functions anew, fills the whole widget first and then strokes the
 * border over the fill.
 */
#include "Views/Shared/RoundedFill.h"

#include <QPainter>
#include <QPainterPath>

RoundedFill::RoundedFill(Color fill, double radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_radius(radius)
{
}

void RoundedFill::setBorder(Color border, double width)
{
    m_border = std::move(border);
    m_borderWidth = width;
    update();
}

void RoundedFill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    const auto radiusFor = [this](const QRectF &r) {
        // An 80 by 24 capsule gets a radius of 12.
        return m_radius == capsule ? std::min(r.width(), r.height()) / 2 : m_radius;
    };
    if (m_fill) {
        QPainterPath path;
        path.addRoundedRect(outer, radiusFor(outer), radiusFor(outer));
        painter.fillPath(path, m_fill());
    }
    if (m_border) {
        // A pen is centred on its path, so the path moves in by half the width to keep the stroke
        // inside the widget. With width 2 and radius 10, the inset is 1 and the path's radius 9.
        const double inset = m_borderWidth / 2;
        const QRectF inner = outer.adjusted(inset, inset, -inset, -inset);
        painter.setPen(QPen(m_border(), m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        const double r = std::max(0.0, radiusFor(outer) - inset);
        painter.drawRoundedRect(inner, r, r);
    }
}
