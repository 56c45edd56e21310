/*
 * Computes the size of the video area by plain arithmetic, without state. The rotation settles the
 * orientation first; a portrait picture is then sized from the height alone, a landscape one from
 * the column width and a height cap.
 */
#include "Stores/Video/VideoContainerLayout.h"

#include <algorithm>

double VideoContainerLayout::landscapePrimaryWidth(double contentWidth)
{
    const double width = contentWidth - 10;
    return width > 0 ? width * 0.65 : 0;
}

VideoContainerLayout::Container VideoContainerLayout::fit(double contentWidth, double contentHeight,
                                                          double dw, double dh, int userRotation,
                                                          bool landscapeFullWidth)
{
    // Negated comparisons, so that NaN is refused too.
    if (!(dw > 0) || !(dh > 0)) {
        // No picture size known: no area rather than an infinite one.
        return {};
    }
    const double availableHeight = contentHeight - 76 - 10;
    bool portrait = false;
    double aspect = 0;
    // A quarter turn swaps the sides: 1920 × 1080 at 90 is portrait with aspect 0.5625.
    if (userRotation % 180 == 90) {
        portrait = dw > dh;
        aspect = dh / dw;
    } else {
        portrait = dw < dh;
        aspect = dw / dh;
    }
    if (portrait)
        return {true, aspect * availableHeight, availableHeight};
    return fitLandscape(contentWidth, contentHeight, aspect, landscapeFullWidth);
}

VideoContainerLayout::Container VideoContainerLayout::fitLandscape(double contentWidth, double contentHeight,
                                                                   double aspectRatio, bool fullWidth)
{
    const double pw = fullWidth ? std::max(contentWidth, 0.0) : landscapePrimaryWidth(contentWidth);
    // The first bound is the smaller below a height of 700. In 1010 × 800, pw is 650 and hmax 480:
    // 16:9 needs about 366 and keeps the full width, while a square needs 650 and shrinks to 480 ×
    // 480.
    const double hmax = std::min(contentHeight - 280, contentHeight * 0.6);
    if (pw > 0 && hmax > 0 && aspectRatio > 0) {
        const double h = pw / aspectRatio;
        if (hmax >= h)
            return {false, pw, h};
        return {false, aspectRatio * hmax, hmax};
    }
    return {};
}
