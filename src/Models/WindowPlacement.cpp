#include "Models/WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement {

QRect initialGeometry(QSize preferred, QSize minimum, const QRect &available, const QMargins &frame)
{
    const QSize wanted = preferred.expandedTo(minimum);
    if (!available.isValid() || available.isEmpty())
        return QRect(QPoint(0, 0), wanted);
    const QRect room = available.marginsRemoved(frame);
    // A screen smaller than the minimum still gets the minimum: the window
    // cannot be smaller than what its content needs.
    const QSize size = wanted.boundedTo(room.size()).expandedTo(minimum);
    const QPoint topLeft(room.left() + std::max(0, (room.width() - size.width()) / 2),
                         room.top() + std::max(0, (room.height() - size.height()) / 2));
    return QRect(topLeft, size);
}

} // namespace WindowPlacement
