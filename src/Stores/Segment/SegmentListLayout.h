#pragma once

#include "Models/Segment/SegmentProperties.h"

#include <QList>

// Keeps a segment list in step with its cut points: one segment more than cut
// points, and every segment's id equal to its position.
class SegmentListLayout
{
public:
    // A cut inside segment `index`: that segment keeps every property as the
    // left half, the right half starts as a default segment.
    static void split(QList<SegmentProperties> &segments, int index);
    // A cut removed: segment `dropped` goes, the ones after it move up.
    static void drop(QList<SegmentProperties> &segments, int dropped);
    static bool hasPositionIds(const QList<SegmentProperties> &segments);
    // Sets the ids from position `from` on.
    static void renumber(QList<SegmentProperties> &segments, qsizetype from = 0);
    // `count` default segments.
    static QList<SegmentProperties> defaults(qsizetype count);
};
