#pragma once

#include "Models/Segment/CutSegment.h"
#include "Models/Segment/SegmentProperties.h"
#include "Models/Segment/SegmentStatusStatistic.h"

#include <QList>

class SegmentPresetResolver;

// Sums over the segments of a video: the duration that is kept, and one row
// per status (discarded, unmarked, each kind of export mark) with its count
// and duration.
class SegmentStatistics
{
public:
    // `spans` and `segments` are matched by segment id.
    SegmentStatistics(QList<CutSegment> spans, QList<SegmentProperties> segments);

    // The duration of every segment that is not discarded.
    double totalAvailableDuration() const;
    // Discarded first, then marks in the order of the export types, then
    // unmarked segments; rows of one type in the order first met.
    QList<SegmentStatusStatistic> statusStatistics(const SegmentPresetResolver &presets) const;

private:
    QList<CutSegment> m_spans;
    QList<SegmentProperties> m_segments;
};
