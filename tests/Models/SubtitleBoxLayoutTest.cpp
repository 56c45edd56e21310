// Where a cue goes and how large: on the picture while it fits there, past
// its edges over the player area before it is drawn much smaller, and cut
// short only when even that area cannot hold it at half its size.
#include "Models/SubtitleBoxLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace SubtitleBoxLayout;

namespace {

// A text of `paragraphs` paragraphs of `characters` letters each, in a font
// whose letters are half as wide as its size and whose lines are 1.25 times
// as high; a line breaks between any two letters.
Measure letters(int paragraphs, int characters)
{
    return [=](double size, double width) {
        const double advance = size / 2;
        const int perLine = std::max(1, int(std::floor(width / advance + 1e-9)));
        const int linesEach = (characters + perLine - 1) / perLine;
        return Wrapping{paragraphs * linesEach, std::min(characters, perLine) * advance, size * 1.25};
    };
}

QPointF at(const QRectF &picture, double xPercent, double yPercent)
{
    return {picture.left() + picture.width() * xPercent / 100, picture.top() + picture.height() * yPercent / 100};
}

} // namespace

TEST(SubtitleBoxLayoutTest, PlacesEveryLineBeforeCuttingAny)
{
    // The picture of a 16:9 clip in the editor at 800 × 600: 466 × 262 in a player area 490 wide.
    const QRectF small(12, 0, 466, 262);
    const QRectF smallArea(0, 0, 490, 262);
    // A letterboxed picture in a taller area, and a portrait picture between bars.
    const QRectF boxed(40, 60, 320, 180);
    const QRectF boxedArea(0, 0, 400, 300);
    const QRectF upright(110, 30, 180, 240);
    const QRectF tiny(10, 0, 100, 56);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *what;
        QRectF picture, area;
        QPointF centre;
        Measure measure;
        double size;
        double expectedSize;
        int lines;
        bool elided;
        QRectF box; // empty: only the general checks
    } cases[] = {
        {"three long lines at 800 × 600 keep their size, the box raised to stay on the picture", small, smallArea,
         at(small, 50, 90), letters(3, 80), 20, 20, 6, false, QRectF(12, 110, 466, 150)},
        {"a short cue stays centred where it was asked", small, smallArea, at(small, 50, 90), letters(1, 11), 20, 20,
         1, false, QRectF(182, 223.3, 126, 25)},
        {"a cue too tall for the picture at its size is drawn smaller on it", boxed, boxedArea, at(boxed, 50, 90),
         letters(4, 60), 20, 17, 8, false, QRectF(43.25, 68, 313.5, 170)},
        {"a cue too tall for the picture even at three quarters runs into the bars at its size", upright,
         boxedArea, at(upright, 50, 90), letters(5, 60), 20, 20, 10, false, QRectF(2, 24, 396, 250)},
        {"one that the whole area holds only smaller is drawn smaller than three quarters", tiny,
         QRectF(0, 0, 120, 56), at(tiny, 50, 90), letters(3, 20), 20, 10, 3, false, {}},
        {"a size of 10 goes no lower than 8", tiny, QRectF(0, 0, 120, 56), at(tiny, 50, 90), letters(4, 40), 10, 8,
         5, true, {}},
        {"far more text than the area holds at half size ends in an ellipsis", tiny, QRectF(0, 0, 120, 56),
         at(tiny, 50, 90), letters(1, 350), 20, 10, 4, true, {}},
        {"a centre past the picture's right edge is moved onto it", small, smallArea, at(small, 100, 90),
         letters(1, 30), 20, 20, 1, false, QRectF(162, 223.3, 316, 25)},
        {"a centre that is not a number falls back to the picture's middle", small, smallArea, QPointF(nan, nan),
         letters(1, 30), 20, 20, 1, false, QRectF(87, 117.5, 316, 25)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Request request;
        request.picture = c.picture;
        request.area = c.area;
        request.centre = c.centre;
        request.fontSize = c.size;
        request.horizontalPadding = 8;
        request.bottomAllowance = 2;
        const Placement placed = place(request, c.measure);
        EXPECT_EQ(placed.fontSize, c.expectedSize);
        EXPECT_EQ(placed.elided, c.elided);
        if (c.lines > 0)
            EXPECT_EQ(placed.lines, c.lines);
        const Wrapping wrapping = c.measure(placed.fontSize, placed.wrapWidth);
        EXPECT_EQ(placed.lines < wrapping.lines, placed.elided) << placed.lines << " of " << wrapping.lines;
        EXPECT_DOUBLE_EQ(placed.box.height(), placed.lines * placed.lineHeight);
        // Every line drawn lies in the area, with room for the shadow below it.
        EXPECT_TRUE(c.area.adjusted(0, 0, 0, -2).contains(placed.box))
            << placed.box.x() << "," << placed.box.y() << " " << placed.box.width() << "×" << placed.box.height();
        if (!c.box.isEmpty()) {
            EXPECT_NEAR(placed.box.x(), c.box.x(), 0.01);
            EXPECT_NEAR(placed.box.y(), c.box.y(), 0.01);
            EXPECT_NEAR(placed.box.width(), c.box.width(), 0.01);
            EXPECT_NEAR(placed.box.height(), c.box.height(), 0.01);
        }
    }
}

TEST(SubtitleBoxLayoutTest, WithNowhereToDrawTheTextKeepsItsSize)
{
    // A widget not laid out yet: no area, no picture.
    Request request;
    request.fontSize = 24;
    const Placement placed = place(request, letters(2, 30));
    EXPECT_EQ(placed.fontSize, 24);
    EXPECT_FALSE(placed.elided);
    EXPECT_EQ(placed.lines, letters(2, 30)(24, placed.wrapWidth).lines);
}
