/*
 * Computes a pop-up's rectangle in one pass: cut the size to the area, place it across, then
 * choose a side and shift it inside.
 */
#include "Models/PopupPlacement.h"

#include <algorithm>

namespace PopupPlacement {

QRect place(const Request &r)
{
    const QRect &area = r.available;
    // With no usable area the clamps below would have crossed bounds, so the pop-up goes under the
    // anchor at its full size.
    if (area.isEmpty())
        return QRect(r.anchor.left(), r.anchor.top() + r.anchor.height() + r.gap, r.size.width(), r.size.height());
    // Cutting the size first keeps areaRight - width and areaBottom - height from falling below
    // the area's start, as std::clamp requires.
    const int width = std::clamp(r.size.width(), 0, area.width());
    const int height = std::clamp(r.size.height(), 0, area.height());
    const int areaBottom = area.top() + area.height(); // one past the last row
    const int areaRight = area.left() + area.width();

    const int wantedX = r.alignment == Alignment::centred ? r.anchor.left() + (r.anchor.width() - width) / 2
                                                          : r.anchor.left();
    const int x = std::clamp(wantedX, area.left(), areaRight - width);

    const int below = r.anchor.top() + r.anchor.height() + r.gap;
    const int above = r.anchor.top() - r.gap - height;
    int y;
    if (below + height <= areaBottom && below >= area.top())
        y = below;
    else if (above >= area.top() && above + height <= areaBottom)
        y = above;
    else if (areaBottom - below >= r.anchor.top() - r.gap - area.top())
        y = below; // more room under the control
    else
        y = above;
    // Moves only a pop-up that fitted on neither side. With rows 0 to 99, an anchor at 40 of
    // height 20, gap 2 and height 60, both sides have 38 rows; the tie goes below, and 62 becomes
    // 40.
    y = std::clamp(y, area.top(), areaBottom - height);
    return QRect(x, y, width, height);
}

} // namespace PopupPlacement
