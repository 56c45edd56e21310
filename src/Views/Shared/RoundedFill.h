#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// A panel that paints a rounded rectangle (or a capsule) in a palette colour,
// optionally with a border drawn inside its edge. The colours are read at
// each paint, so the panel follows a switch between light and dark at once.
class RoundedFill : public QWidget
{
public:
    using Color = std::function<QColor()>;
    // A radius of `capsule` rounds the short side completely.
    static constexpr double capsule = -1;

    RoundedFill(Color fill, double radius, QWidget *parent = nullptr);

    // An empty colour function removes the border.
    void setBorder(Color border, double width = 1);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Color m_fill;
    Color m_border;
    double m_borderWidth = 1;
    double m_radius = 0;
};
