#pragma once

#include <QRect>
#include <QSize>

// Where a pop-up (a menu, a picker, a pop-over) opens beside the control it
// belongs to. It prefers the space under the control; when that runs past the
// bottom of the screen it opens above, and when neither side has the room it
// takes the roomier side and is shifted up or down into the screen. Across, it
// starts at the control's leading edge (or centres on it) and is shifted to
// stay inside the screen. A pop-up larger than the screen is cut to it, so
// every part of the result lies in `available`.
namespace PopupPlacement {

enum class Alignment { leading, centred };

struct Request {
    QRect anchor;   // the control, in screen coordinates
    QSize size;     // the pop-up's own size
    QRect available; // the screen's available area
    int gap = 2;    // between the control and the pop-up
    Alignment alignment = Alignment::leading;
};

QRect place(const Request &request);

} // namespace PopupPlacement
