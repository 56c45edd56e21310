#pragma once

#include <QPoint>

class QWidget;

// The views that handle vertical scrolling themselves, so a window-wide
// scroll handler can leave events over them alone. Views are held weakly: a
// destroyed view drops out at the next operation. Interface thread only.
namespace VerticalScrollRegionArbiter {

// Adds `view` once.
void registerView(QWidget *view);
void unregisterView(QWidget *view);
// Whether a point in `window`'s coordinates lies on a registered view of that
// window that is not hidden (its own flag) and not fully transparent.
bool contains(QWidget *window, const QPoint &locationInWindow);
// Entries left after pruning; for tests.
int registeredCount();

} // namespace VerticalScrollRegionArbiter
