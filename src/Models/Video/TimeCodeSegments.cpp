/*
 * Maps a character position to its time segment and steps one segment of a time held in
 * centiseconds. stepped() splits the time into four parts, changes one, then carries or borrows
 * toward the hours.
 */
#include "Models/Video/TimeCodeSegments.h"

namespace TimeCodeSegments {

int segmentAt(int position)
{
    int found = 0;
    for (int i = 0; i < 4; ++i)
        if (segmentStarts[i] <= position)
            found = i;
    return found;
}

std::int64_t stepped(std::int64_t c, int segment, int delta)
{
    if (segment < 0 || segment > 3 || c < 0)
        return c;
    std::int64_t parts[4] = {c / 360000, (c % 360000) / 6000, (c % 6000) / 100, c % 100};
    const std::int64_t limits[4] = {23, 59, 59, 99};
    parts[segment] += delta;
    // 00:00:59.50 plus one second becomes 00:01:00.00: the overflowing part and all smaller ones
    // go to 0.
    for (int i = segment; i > 0; --i) {
        if (parts[i] > limits[i]) {
            for (int j = i; j < 4; ++j)
                parts[j] = 0;
            parts[i - 1] += 1;
        } else {
            break;
        }
    }
    for (int i = segment; i > 0; --i) {
        if (parts[i] < 0) {
            parts[i] = limits[i];
            for (int j = i + 1; j < 4; ++j)
                parts[j] = 0;
            parts[i - 1] -= 1;
        } else {
            break;
        }
    }
    // A step past either end of the day is dropped whole.
    if (parts[0] < 0 || parts[0] > 23)
        return c;
    return parts[0] * 360000 + parts[1] * 6000 + parts[2] * 100 + parts[3];
}

} // namespace TimeCodeSegments
