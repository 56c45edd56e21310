#pragma once

class QColor;
class QWidget;

// The colour a widget draws its text in: labels and the other widgets that
// paint with the window-text role of their palette.
namespace Foreground {

void set(QWidget *widget, const QColor &color);

} // namespace Foreground
