#include "Models/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacementTest, PreferredSizeShrinksToTheScreenButNotBelowTheMinimum)
{
    const QSize preferred(1280, 800), minimum(900, 560);
    const QMargins none;
    struct Case {
        const char *name;
        QRect available;
        QMargins frame;
        QRect want;
    };
    const Case cases[] = {
        // Room enough: the preferred size, centred.
        {"large screen", QRect(0, 0, 1920, 1080), none, QRect(320, 140, 1280, 800)},
        // A laptop below a top bar: the height shrinks to the room left, the
        // frame allowance kept free above and around.
        {"1366×768 less a 32 px bar", QRect(0, 32, 1366, 736), QMargins(8, 40, 8, 8),
         QRect(43, 72, 1280, 688)},
        // Smaller than the minimum: the minimum, at the area's corner.
        {"tiny screen", QRect(0, 0, 800, 500), none, QRect(0, 0, 900, 560)},
        // A second screen to the right keeps its own origin.
        {"offset screen", QRect(1920, 0, 1024, 768), none, QRect(1920, 0, 1024, 768)},
        {"no screen", QRect(), none, QRect(0, 0, 1280, 800)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect got = WindowPlacement::initialGeometry(preferred, minimum, c.available, c.frame);
        EXPECT_EQ(got, c.want) << got.x() << "," << got.y() << " " << got.width() << "×" << got.height();
    }
    // A minimum above the preferred size wins.
    EXPECT_EQ(WindowPlacement::initialGeometry(QSize(400, 300), minimum, QRect(0, 0, 1920, 1080), none).size(),
              minimum);
}
