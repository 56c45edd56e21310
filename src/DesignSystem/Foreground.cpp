/*
 * Recolours a widget's text by changing the window-text role in a copy of its palette.
 */
#include "DesignSystem/Foreground.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace Foreground {

void set(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace Foreground
