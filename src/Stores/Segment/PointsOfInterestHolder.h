#pragma once

#include <QList>

// What the cut-point store needs of the subtitle store: the indices of the
// subtitle cues marked as points of interest, saved with the project.
class PointsOfInterestHolder
{
public:
    virtual ~PointsOfInterestHolder() = default;

    virtual QList<qint64> subtitlePointsOfInterest() const = 0;
    // Replaces the list after a project was loaded.
    virtual void setSubtitlePointsOfInterest(const QList<qint64> &indices) = 0;
};
