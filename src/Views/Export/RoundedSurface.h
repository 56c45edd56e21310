#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// A plain container that paints a rounded rectangle behind its children: the
// fill and the optional one-point inner border are asked for at every paint,
// so they follow a light/dark switch. A radius of -1 draws a capsule.
class RoundedSurface : public QWidget
{
    Q_OBJECT

public:
    using ColorSource = std::function<QColor()>;

    RoundedSurface(double radius, ColorSource fill, ColorSource stroke = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    ColorSource m_fill;
    ColorSource m_stroke;
};
