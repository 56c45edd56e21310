/*
 * Computes progress percentages, returning 0 for totals below 1 and capping results at 100.
 */
#include "Models/ExportProgressState.h"

#include <algorithm>

double ExportProgressState::segmentPercentFor(qint64 outTimeMicroseconds, qint64 lengthMicroseconds)
{
    if (lengthMicroseconds < 1)
        return 0;
    return std::min(100.0, double(outTimeMicroseconds) / double(lengthMicroseconds) * 100.0);
}

double ExportProgressState::overallPercentFor(int segmentOutputIndex, int totalSegments, double segmentPercent)
{
    if (totalSegments < 1)
        return 0;
    // The index counts from 1: output 2 of 4 at 50 percent gives 25 + 12.5 = 37.5.
    const double value = double(segmentOutputIndex - 1) / double(totalSegments) * 100.0
                         + segmentPercent / double(totalSegments);
    return std::min(100.0, value);
}
