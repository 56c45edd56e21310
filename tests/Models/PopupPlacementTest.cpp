/*
 * Checks where a popup goes relative to the control that opens it. Each case passes the control's
 * rectangle, the wanted size, the usable screen area and a gap to one placement function, then
 * compares the rectangle that comes back. The first test covers the vertical choice (below, else
 * above, else moved to fit), the second the horizontal alignment and its clamping to the screen
 * edges.
 */
#include "Models/PopupPlacement.h"

#include <gtest/gtest.h>

namespace {

// A 1600 × 1000 screen whose bottom 30 rows a panel takes.
const QRect kScreen(0, 0, 1600, 970);

} // namespace

TEST(PopupPlacement, StaysInsideTheScreenBesideItsControl)
{
    enum class Side { below, above, shifted };
    struct Case {
        const char *name;
        QRect anchor;
        QSize size;
        Side side;
    };
    // With a gap of 2, the first popup starts at row 146 and ends at 422. In the second case a
    // popup below would start at 969, the last usable row, so it goes above and ends at 940.
    const Case cases[] = {
        {"top row", {100, 120, 24, 24}, {200, 277}, Side::below},
        {"last row of a tall window", {900, 943, 24, 24}, {200, 277}, Side::above},
        {"group picker of the last row", {900, 940, 24, 24}, {120, 207}, Side::above},
        {"right edge", {1590, 400, 24, 24}, {200, 277}, Side::below},
        {"window partly off the bottom", {300, 1100, 24, 24}, {200, 277}, Side::shifted},
        {"window partly off the left and top", {-150, -60, 24, 24}, {200, 277}, Side::shifted},
        {"no room on either side", {700, 400, 24, 24}, {200, 600}, Side::shifted},
        {"taller than the screen", {700, 400, 24, 24}, {200, 1400}, Side::shifted},
    };
    for (const Case &c : cases) {
        const QRect placed = PopupPlacement::place({c.anchor, c.size, kScreen, 2});
        EXPECT_TRUE(kScreen.contains(placed)) << c.name << " " << placed.x() << "," << placed.y() << " "
                                              << placed.width() << "x" << placed.height();
        EXPECT_EQ(placed.width(), c.size.width()) << c.name;
        // Only the height may shrink: 1400 becomes 970, the full height of the usable area.
        EXPECT_EQ(placed.height(), std::min(c.size.height(), kScreen.height())) << c.name;
        switch (c.side) {
        // QRect::bottom() is the last row inside the rectangle (top + height - 1), hence the extra
        // 1 beside the gap of 2 here and in the case below.
        case Side::below: EXPECT_EQ(placed.top(), c.anchor.bottom() + 1 + 2) << c.name; break;
        case Side::above: EXPECT_EQ(placed.bottom(), c.anchor.top() - 1 - 2) << c.name; break;
        case Side::shifted: break;
        }
    }
}

TEST(PopupPlacement, LinesUpWithTheControlUnlessTheScreenEdgeIsInTheWay)
{
    struct Case {
        QRect anchor;
        PopupPlacement::Alignment alignment;
        int x;
    };
    // A centred popup at anchor x 10 would start at 30 - 100 = -70 and is moved to 0. A leading
    // one at 1500 would end past 1600, so it moves back to 1600 - 200 = 1400.
    const Case cases[] = {
        {{100, 100, 40, 20}, PopupPlacement::Alignment::leading, 100},
        {{100, 100, 40, 20}, PopupPlacement::Alignment::centred, 20},  // 120 − 200 / 2
        {{10, 100, 40, 20}, PopupPlacement::Alignment::centred, 0},
        {{1500, 100, 40, 20}, PopupPlacement::Alignment::leading, 1400},
        {{-80, 100, 40, 20}, PopupPlacement::Alignment::leading, 0},
    };
    for (const Case &c : cases) {
        PopupPlacement::Request request{c.anchor, {200, 100}, kScreen, 4, c.alignment};
        EXPECT_EQ(PopupPlacement::place(request).x(), c.x) << c.anchor.x();
    }
}
