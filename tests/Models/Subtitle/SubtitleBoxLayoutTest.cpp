// Where a cue goes and how large: on the picture while it fits there, past
// its edges over the player area before it is drawn much smaller, and cut
// short only when even that area cannot hold it at half its size.
#include "Models/Subtitle/SubtitleBoxLayout.h"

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
        if (c.lines > 0) {
            EXPECT_EQ(placed.lines, c.lines);
        }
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

TEST(SubtitleBoxLayoutTest, KeepsClearOfWhatFloatsOverThePicture)
{
    // The stage of a 1280 × 800 window: the picture fills it, the waveform
    // strip is its bottom 80, the quick-cut panel (528 wide, 36 a row) ends
    // 120 above the bottom.
    const QRectF large(0, 0, 900, 506);
    const QRectF largeStrip(0, 426, 900, 80);
    const QRectF oneRow(186, 350, 528, 36);
    const QRectF threeRows(186, 278, 528, 108);
    // At 800 × 600: the picture between narrow bars, a compact panel of three rows.
    const QRectF small(12, 0, 466, 262);
    const QRectF smallArea(0, 0, 490, 262);
    const QRectF smallStrip(0, 182, 490, 80);
    const QRectF smallPanel(65, 34, 360, 108);
    // A stage the panel nearly fills.
    const QRectF crowded(0, 0, 200, 100);
    const QRectF crowdedPanel(0, 20, 200, 70);
    const struct {
        const char *what;
        QRectF picture, area;
        QList<QRectF> opaque, seeThrough;
        Measure measure;
        double expectedSize;
        int lines;
        bool elided;
        bool overSeeThrough;
        QRectF box; // empty: only the general checks
    } cases[] = {
        {"two lines move up out of the strip and above the panel", large, large, {oneRow}, {largeStrip},
         letters(2, 60), 20, 2, false, false, QRectF(142, 298, 616, 50)},
        {"one line fits between the panel and the strip, nearer where it was asked", large, large, {oneRow},
         {largeStrip}, letters(1, 60), 20, 1, false, false, QRectF(142, 399, 616, 25)},
        {"above a panel of three rows", large, large, {threeRows}, {largeStrip}, letters(2, 60), 20, 2, false,
         false, QRectF(142, 226, 616, 50)},
        {"without the panel: just above the strip", large, large, {}, {largeStrip}, letters(2, 60), 20, 2, false,
         false, QRectF(142, 374, 616, 50)},
        {"with nothing over the picture: where it was asked", large, large, {}, {}, letters(2, 60), 20, 2, false,
         false, QRectF(142, 430.4, 616, 50)},
        {"800 × 600, three rows: smaller, to fit between the panel and the strip", small, smallArea, {smallPanel},
         {smallStrip}, letters(2, 40), 15, 2, false, false, {}},
        {"800 × 600, three rows, four lines: over the strip, never under the panel", small, smallArea,
         {smallPanel}, {smallStrip}, letters(4, 40), 20, 4, false, true, QRectF(37, 160, 416, 100)},
        {"a panel that leaves one line: the text takes the tallest stretch it leaves, cut short", crowded, crowded,
         {crowdedPanel}, {}, letters(3, 40), 10, 1, true, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Request request;
        request.picture = c.picture;
        request.area = c.area;
        request.centre = at(c.picture, 50, 90);
        request.fontSize = 20;
        request.horizontalPadding = 8;
        request.bottomAllowance = 2;
        request.opaque = c.opaque;
        request.seeThrough = c.seeThrough;
        const Placement placed = place(request, c.measure);
        const std::string where = std::to_string(placed.box.x()) + "," + std::to_string(placed.box.y()) + " "
            + std::to_string(placed.box.width()) + "×" + std::to_string(placed.box.height());
        EXPECT_EQ(placed.fontSize, c.expectedSize);
        EXPECT_EQ(placed.lines, c.lines);
        EXPECT_EQ(placed.elided, c.elided);
        EXPECT_EQ(placed.overSeeThrough, c.overSeeThrough);
        EXPECT_TRUE(c.area.adjusted(0, 0, 0, -2).contains(placed.box)) << where;
        // The lines and the shadow under them.
        const QRectF drawn = placed.box.adjusted(0, 0, 0, 2);
        for (const QRectF &control : c.opaque)
            EXPECT_FALSE(drawn.intersects(control)) << where;
        for (const QRectF &layer : c.seeThrough)
            EXPECT_EQ(drawn.intersects(layer), c.overSeeThrough) << where;
        if (!c.box.isEmpty()) {
            EXPECT_NEAR(placed.box.x(), c.box.x(), 0.01) << where;
            EXPECT_NEAR(placed.box.y(), c.box.y(), 0.01) << where;
            EXPECT_NEAR(placed.box.width(), c.box.width(), 0.01) << where;
            EXPECT_NEAR(placed.box.height(), c.box.height(), 0.01) << where;
        }
    }
}

TEST(SubtitleBoxLayoutTest, KeepsTheCuesOwnLinesWhereASmallerSizeAllows)
{
    // Two lines of 40 letters on a picture 350 wide: at 20 points each wraps
    // again (33 letters a line), at 16 they hold (41).
    const QRectF picture(0, 0, 350, 197);
    Request request;
    request.picture = picture;
    request.area = picture;
    request.centre = at(picture, 50, 90);
    request.fontSize = 20;
    request.horizontalPadding = 8;
    request.bottomAllowance = 2;
    const struct {
        const char *what;
        int textLines;
        double size;
        int lines;
    } cases[] = {
        {"a cue of two lines keeps them, a little smaller", 2, 16, 2},
        {"no lines of its own to keep: the size set, wrapped", 0, 20, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        request.textLines = c.textLines;
        const Placement placed = place(request, letters(2, 40));
        EXPECT_EQ(placed.fontSize, c.size);
        EXPECT_EQ(placed.lines, c.lines);
        EXPECT_FALSE(placed.elided);
    }
    // Only as far as three quarters of the size set: below it, the size set, wrapped.
    request.textLines = 2;
    const Placement wrapped = place(request, letters(2, 60));
    EXPECT_EQ(wrapped.fontSize, 20);
    EXPECT_EQ(wrapped.lines, 4);
}
