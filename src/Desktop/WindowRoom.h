#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// The room a top-level window has: the free area (less panels and docks) of
// the screen it opens on. A sheet or dialog opens on its parent window's
// screen, so it is measured there, not on the primary screen.
namespace WindowRoom {

// The available area of the screen `widget`'s window is on; for a window not
// shown yet, the screen of the window it belongs to; else the primary screen's.
// Empty without a screen.
QRect available(const QWidget *widget);

// Gives the top-level `window` its `preferred` size where its screen has room
// for it and its frame, else what the screen leaves; never below what its
// layout needs. The window stays resizable: its content scrolls, wraps or
// stretches.
void fit(QWidget *window, QSize preferred);

} // namespace WindowRoom
