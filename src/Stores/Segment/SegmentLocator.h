#pragma once

#include "Models/Segment/CutSegment.h"

#include <QList>

#include <utility>

// Where segments and cut points lie on the time axis: the segment spans
// derived from the cut points, the segment that holds a playhead, and the
// cut point nearest to a time. Pure functions of the cut points and the
// video's duration.
class SegmentLocator
{
public:
    // One span per segment; none when `duration` is not positive.
    static QList<CutSegment> cutSegments(const QList<double> &cutPoints, double duration);
    // The segment holding `time` (clamped to the video), compared at the
    // precision the user sees; -1 when none or without a positive duration.
    // `cutPoints` must be ascending.
    static int activeSegmentIndex(const QList<double> &cutPoints, double duration, double time);
    // The first cut point closer than `distance` to `time` (in ascending
    // order), or -1.
    static int cutPointWithin(QList<double> cutPoints, double time, double distance);
    // The cut point nearest to `time`; -1 without any.
    static int nearestCutPointIndex(const QList<double> &cutPoints, double time);
    // The times of the cut points either side of `index`, infinite past the ends.
    static std::pair<double, double> neighbourBounds(const QList<double> &cutPoints, int index);
    static bool isSorted(const QList<double> &values);
};
