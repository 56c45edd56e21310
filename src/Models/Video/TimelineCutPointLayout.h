#pragma once

#include "Models/Video/TimelineCutPointTick.h"

#include <QList>

#include <optional>

namespace TimelineCutPointLayout {

constexpr double denseGap = 8;
constexpr double hitHalfWidth = 6;

// Ticks of the cut points inside the visible window (ends included), in point order.
QList<TimelineCutPointTick> ticks(const QList<double> &points, double visibleStart, double visibleDuration,
                                  double width);
// Index of the tick nearest to x (ticks sorted by x; ties go left), within halfWidth inclusive.
std::optional<int> nearestIndex(const QList<TimelineCutPointTick> &ticks, double x, double halfWidth);

} // namespace TimelineCutPointLayout
