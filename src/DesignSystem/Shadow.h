#pragma once

#include "Models/ColorAppearance.h"

class QPainter;
class QRectF;
class QWidget;

// Drop shadows of floating cards and overlays.
namespace Shadow {

// One drop shadow of black: opacity, blur radius and vertical offset (pixels);
// the horizontal offset is always 0.
struct Spec {
    double opacity = 0;
    double radius = 0;
    double y = 0;

    friend bool operator==(const Spec &, const Spec &) = default;
};

// Light: 0.15, 8, 2. Dark: 0.08, 3, 1 (fainter and tighter).
Spec floating(ColorAppearance scheme);

// Gives `widget` the drop shadow of `spec` (a graphics effect).
void elevation(QWidget *widget, const Spec &spec);
// The floating shadow of the current scheme, re-applied whenever the
// application palette changes between light and dark.
void floatingShadow(QWidget *widget);

// Paints the shadow of `spec` under a rounded rectangle (`shape`, corner
// `cornerRadius`), for a parent that draws the shadows of its children itself.
// A graphics effect renders and blurs its widget again on every change of any
// child; a card whose figures change many times a second draws its shadow this
// way instead. The blurred shape is made once per size and kept.
void paint(QPainter &painter, const QRectF &shape, double cornerRadius, const Spec &spec);

} // namespace Shadow
