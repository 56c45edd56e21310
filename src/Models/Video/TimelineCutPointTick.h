#pragma once

// A cut point's tick on the timeline bar.
struct TimelineCutPointTick {
    int index = 0;        // into the cut-point list
    double x = 0;         // bar points
    bool isDense = false; // nearest neighbour closer than 8 points on screen
    bool operator==(const TimelineCutPointTick &) const = default;
};
