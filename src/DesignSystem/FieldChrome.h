#pragma once

#include "Models/ColorAppearance.h"

#include <QColor>

#include <functional>

class FocusRingOverlay;
class QPainter;
class QPalette;
class QRectF;
class QWidget;

// The look the input fields of the design system share: a rounded shell whose
// border is stroked inside its bounds, a soft halo around the shell while it
// is being edited, and the colours of the editor that sits in it.
namespace FieldChrome {

constexpr double kCornerRadius = 6.0;

// The halo's colour: the danger colour, faint, for a field in error; else the
// field focus ring colour.
QColor haloColor(bool error, ColorAppearance scheme);

// A halo around `field`, outside its bounds, drawn in `color()` (asked on every
// paint, so it follows the field's state and the appearance). Hidden until the
// field raises its opacity.
FocusRingOverlay *createHalo(QWidget *field, std::function<QColor()> color);

// Strokes the border of the shell filling `bounds`, `width` wide, inside the
// bounds so a thicker border never grows the field.
void strokeBorder(QPainter &painter, const QRectF &bounds, const QColor &color, double width);

// An editor inside a field: transparent ground, primary text, the selection colour.
void applyEditorColors(QPalette &palette);
// The same for an editor of free text, with the placeholder and disabled-text colours.
void applyTextEditorColors(QPalette &palette);

} // namespace FieldChrome
