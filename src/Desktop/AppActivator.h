#pragma once

class QWidget;

// Brings the application to the front when something needs the user while it
// is in the background.
namespace AppActivator {

void bringAppToFrontIfNeeded();

// The window that is raised: the active one; else the main window, since
// everything that calls for the user (a finished proxy or batch, a quit
// question) shows there; else the first visible top-level window. None when
// no window is shown.
QWidget *windowToRaise();

} // namespace AppActivator
