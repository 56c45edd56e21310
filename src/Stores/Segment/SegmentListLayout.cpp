/*
 * Edits the property list in place when a cut is added or removed, then rewrites the ids behind
 * the edit so that they match positions again.
 */
#include "Stores/Segment/SegmentListLayout.h"

void SegmentListLayout::split(QList<SegmentProperties> &segments, int index)
{
    if (index >= segments.size())
        return;
    segments[index].id = index;
    segments.insert(index + 1, SegmentProperties(index + 1));
    // Splitting index 1 of three segments inserts a default one with id 2, so numbering resumes at
    // position 3, where the old segment 2 now sits.
    renumber(segments, index + 2);
}

void SegmentListLayout::drop(QList<SegmentProperties> &segments, int dropped)
{
    if (dropped < segments.size())
        segments.removeAt(dropped);
    renumber(segments, dropped);
}

bool SegmentListLayout::hasPositionIds(const QList<SegmentProperties> &segments)
{
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (segments[i].id != i)
            return false;
    }
    return true;
}

void SegmentListLayout::renumber(QList<SegmentProperties> &segments, qsizetype from)
{
    for (qsizetype i = from; i < segments.size(); ++i)
        segments[i].id = i;
}

QList<SegmentProperties> SegmentListLayout::defaults(qsizetype count)
{
    QList<SegmentProperties> segments;
    for (qsizetype i = 0; i < count; ++i)
        segments.append(SegmentProperties(i));
    return segments;
}
