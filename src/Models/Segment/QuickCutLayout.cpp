/*
 * Decides which segments the panel lists, how wide the panel is and where each row's dot sits. The
 * functions share no state. visibleSegments supplies a row's position and index, and track needs
 * both, with the same active index and segment count, because it works out from them which
 * neighbours exist.
 */
#include "Models/Segment/QuickCutLayout.h"

#include <algorithm>

namespace QuickCutLayout {

QList<VisibleSegment> visibleSegments(const QList<CutSegment> &segments, int activeIndex)
{
    const int n = int(segments.size());
    const int k = activeIndex;
    QList<VisibleSegment> rows;
    if (k < 0 || k >= n)
        return rows;
    if (k > 0)
        rows.append({segments[k - 1], k - 1, Position::left});
    rows.append({segments[k], k, Position::current});
    if (k < n - 1)
        rows.append({segments[k + 1], k + 1, Position::right});
    return rows;
}

int nameColumnWidth(bool portraitDisplay)
{
    return portraitDisplay ? kPortraitNameWidth : kWideNameWidth;
}

Metrics metrics(double available, bool portraitDisplay)
{
    // A wide name column needs 418 + 110 = 528: offered 528 gives the full layout, 527.5 the
    // compact one at 360, and 200 a compact panel of 200.
    const int name = nameColumnWidth(portraitDisplay);
    const int needed = kFixedColumnsWidth + name;
    const double offered = std::max(available, 0.0);
    if (needed > offered)
        return {true, int(std::min<double>(kCompactMaxWidth, offered)), 0};
    return {false, needed, name};
}

Track leftThird()
{
    return {16, 0, 4};
}

Track middleThird()
{
    return {24, 0, 12};
}

Track rightThird()
{
    return {16, 8, 20};
}

Track track(Position position, int index, int activeIndex, int count)
{
    const int k = activeIndex;
    const bool hasNext = k < count - 1;
    // A lone segment sits in the middle and two take left and right. Of three, an active first one
    // gives left and middle, an active last one middle and right.
    switch (position) {
    case Position::left:
        if (hasNext)
            return leftThird();
        return index > 0 ? middleThird() : leftThird();
    case Position::current:
        if (k <= 0)
            return hasNext ? leftThird() : middleThird();
        return hasNext ? middleThird() : rightThird();
    case Position::right:
        if (k <= 0)
            return index + 1 < count ? middleThird() : rightThird();
        return rightThird();
    }
    return middleThird();
}

} // namespace QuickCutLayout
