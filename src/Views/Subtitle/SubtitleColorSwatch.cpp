/*
 * Paints one colour choice as a circle centred in a widget of fixed size. Selecting it changes the
 * drawing alone, so its neighbours in a row do not move.
 */
#include "Views/Subtitle/SubtitleColorSwatch.h"

#include "DesignSystem/Palette.h"

#include <QPainter>

#include <cmath>

SubtitleColorSwatch::SubtitleColorSwatch(const QString &name, const QColor &fill, QWidget *parent)
    : QAbstractButton(parent), m_name(name), m_fill(fill)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void SubtitleColorSwatch::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

int SubtitleColorSwatch::side()
{
    // 22 * 1.1 + 2 = 26.2, rounded up to 27: the ring's line is centred on the circle's edge, so
    // half its width lies outside on either side.
    return int(std::ceil(kDiameter * kSelectedScale + kRingWidth));
}

QSize SubtitleColorSwatch::sizeHint() const
{
    return {side(), side()};
}

void SubtitleColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double d = drawnDiameter();
    QRectF circle(0, 0, d, d);
    circle.moveCenter(QRectF(rect()).center());
    p.setBrush(m_fill);
    // A hairline keeps white on a light card and black on a dark one visible.
    p.setPen(QPen(Palette::separator(), 1));
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    if (m_selected) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Palette::active(), kRingWidth));
        p.drawEllipse(circle);
    }
}
