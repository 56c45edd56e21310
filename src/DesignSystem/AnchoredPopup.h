#pragma once

#include "Models/PopupPlacement.h"

class QScreen;
class QWidget;

// Opens our top-level pop-ups (menus of our own, pickers, pop-overs) beside
// the control they belong to, inside the available area of the screen that
// control is on, wherever the window stands and however large it is. Every
// pop-up of ours goes through here, so none opens off the screen's edge.
namespace AnchoredPopup {

struct Options {
    int gap = 2;
    PopupPlacement::Alignment alignment = PopupPlacement::Alignment::leading;
};

// The screen showing the middle of `anchor` (or, when that lies off every
// screen, the one its window is on).
QScreen *screenOf(const QWidget *anchor);

// Sizes `popup` to its contents, places it by `anchor` and shows it.
void show(QWidget *popup, const QWidget *anchor, Options options = {});

} // namespace AnchoredPopup
