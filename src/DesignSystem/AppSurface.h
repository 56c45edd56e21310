#pragma once

class QWidget;

// The panel surface: `widget` paints Palette.surfacePanel behind itself, and
// scroll areas and item views inside it draw no background of their own, so
// the panel colour shows through lists.
namespace AppSurface {

void appSurfaceBackground(QWidget *widget);

} // namespace AppSurface
