#pragma once

#include "Models/Segment/CutSegment.h"

#include <QList>

// The arithmetic of the quick-cut panel over the player: which segments it
// shows around the one under the playhead, how wide it is and when its rows
// go compact, and where each row's position dot sits. Pure values; the panel
// and its rows draw them.
namespace QuickCutLayout {

inline constexpr int kRowHeight = 36;
inline constexpr int kHorizontalInset = 4;   // on each side of the area offered to the panel
inline constexpr int kFixedColumnsWidth = 418;
inline constexpr int kCompactMaxWidth = 360;
inline constexpr int kWideNameWidth = 110;
inline constexpr int kPortraitNameWidth = 86;

// The previous, current and next segment around the playhead.
enum class Position { left, current, right };

struct VisibleSegment {
    CutSegment segment;
    int index = 0;
    Position position = Position::current;

    friend bool operator==(const VisibleSegment &, const VisibleSegment &) = default;
};

// Up to three rows, always in the order left, current, right; none when
// `activeIndex` is outside `segments`.
QList<VisibleSegment> visibleSegments(const QList<CutSegment> &segments, int activeIndex);

// A portrait video leaves less room beside the player, so its names get less.
int nameColumnWidth(bool portraitDisplay);

struct Metrics {
    bool isCompact = false;
    int panelWidth = 0;
    // The name column's fixed width; 0 in the compact layout (the name then takes what is left).
    int nameWidth = 0;

    friend bool operator==(const Metrics &, const Metrics &) = default;
};

// `available` is the width offered to the panel (the host's width less the
// inset on both sides). A panel that fits exactly is not compact.
Metrics metrics(double available, bool portraitDisplay);

// The small track of a row's position cell: a line `lineWidth` long starting
// at `lineOffset`, and a dot centred `dotCentre` from the leading edge.
struct Track {
    int lineWidth = 0;
    int lineOffset = 0;
    int dotCentre = 0;

    friend bool operator==(const Track &, const Track &) = default;
};

Track leftThird();
Track middleThird();
Track rightThird();

// The dots of the shown rows read left to right in order; at either end of
// the video the rows keep to the side they are on. `activeIndex` is the
// segment under the playhead, `count` the number of segments.
Track track(Position position, int index, int activeIndex, int count);

} // namespace QuickCutLayout
