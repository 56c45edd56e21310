#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where a new top-level window opens: its preferred size, shrunk to fit the
// screen's available area (less the room the window manager's frame takes,
// which is not known before the window is shown), never below its minimum,
// centred in that area.
namespace WindowPlacement {

// Room kept for a title bar and borders around the client area.
inline constexpr QMargins frameAllowance{8, 40, 8, 8};

// The client-area geometry to open at. An empty `available` (no screen)
// gives the preferred size at the origin.
QRect initialGeometry(QSize preferred, QSize minimum, const QRect &available,
                      const QMargins &frame = frameAllowance);

} // namespace WindowPlacement
