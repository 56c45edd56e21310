// Where a guide's card goes: beside its area, inside the window, over none of
// the controls kept clear, on the first side in order that has such a place.
#include "Views/Shared/GuidePlacement.h"

#include <gtest/gtest.h>

namespace {

using Side = GuidePlacement::Side;

constexpr int kInset = 19;
const QRect kWindow(0, 0, 800, 600);

// A card 300 × 200 whichever side it takes.
GuidePlacement::Card fixedCard()
{
    return {[](Side, int) { return QSize(300, 200); }, {300}, kInset};
}

} // namespace

TEST(GuidePlacement, TakesTheFirstSideWithAFreePlaceInsideTheWindow)
{
    struct Case {
        const char *name;
        QRect area;
        QList<QRect> keepClear;
        Side side;
        QRect card;
    };
    const Case cases[] = {
        {"room below", QRect(250, 100, 300, 40), {}, Side::below, QRect(250, 140, 300, 200)},
        {"at the window's bottom", QRect(250, 500, 300, 40), {}, Side::above, QRect(250, 300, 300, 200)},
        // A control under the area: the card goes over the area instead.
        {"control below", QRect(250, 200, 300, 40), {QRect(0, 250, 800, 40)}, Side::above,
         QRect(250, 0, 300, 200)},
        // Controls on both: beside it, centred on it where the window allows.
        {"controls above and below", QRect(100, 250, 100, 100), {QRect(100, 200, 100, 50), QRect(100, 350, 100, 50)},
         Side::right, QRect(200, 200, 300, 200)},
        // Centred under the area the card would cover a control: it slides past it.
        {"slides past a control", QRect(300, 100, 200, 40), {QRect(360, 300, 100, 40)}, Side::below,
         QRect(60, 140, 300, 200)},
        // Near the window's edge, the card is pushed inside it.
        {"at the window's left", QRect(0, 100, 60, 40), {}, Side::below, QRect(0, 140, 300, 200)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GuidePlacement::Result place = GuidePlacement::choose(c.area, kWindow, c.keepClear, fixedCard());
        EXPECT_EQ(place.side, c.side);
        EXPECT_EQ(place.rect, c.card);
        // The arrow points into the area.
        const bool across = place.side == Side::below || place.side == Side::above;
        const int tip = (across ? place.rect.left() : place.rect.top()) + place.arrowAt;
        EXPECT_GE(tip, across ? c.area.left() : c.area.top());
        EXPECT_LE(tip, across ? c.area.right() : c.area.bottom());
    }
}

// No side has a free place: the card stays inside the window where it covers least.
TEST(GuidePlacement, WithoutAFreePlaceCoversTheLeastInsideTheWindow)
{
    const QRect area(0, 150, 800, 300);
    const QList<QRect> keepClear{QRect(0, 0, 800, 60), QRect(0, 450, 800, 150)};
    const GuidePlacement::Result place = GuidePlacement::choose(area, kWindow, keepClear, fixedCard());
    // Over it, pushed down into the window: 110 rows of the top control and the area covered.
    EXPECT_EQ(place.rect, QRect(250, 0, 300, 200));
}

// No room for the card's own width on any side: a narrower, taller card finds one.
TEST(GuidePlacement, NarrowsTheCardWhereItsOwnWidthHasNoRoom)
{
    GuidePlacement::Card card{[](Side, int width) { return QSize(width, 60000 / width); }, {300, 280, 260}, kInset};
    const QRect area(12, 252, 490, 80);
    const QList<QRect> keepClear{QRect(0, 0, 800, 100), QRect(12, 338, 490, 76)};
    const GuidePlacement::Result place = GuidePlacement::choose(area, kWindow, keepClear, card);
    EXPECT_EQ(place.side, Side::right);
    EXPECT_EQ(place.width, 280);
    EXPECT_EQ(place.rect, QRect(502, 185, 280, 214));
}
