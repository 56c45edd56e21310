#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <functional>

// Where a first-run guide's card goes in its window: beside the area it
// points at, wholly inside the window, and over neither that area nor any of
// the controls the user needs while the card shows (`keepClear`), so that a
// press on them is theirs and is never lost under the card.
//
// The sides are tried in the order below, above, right, left; along a side
// the card starts centred on the area and slides, keeping its arrow on the
// area, to the nearest place free of those controls. A card of its own width
// with no such place on any side is tried narrower (and so taller). Where no
// side has a free place at any width, the card keeps its own width and goes
// where it covers the least of them, still inside the window. Pure geometry,
// in the window's coordinates.
class GuidePlacement
{
public:
    // The side of the area the card lies on.
    enum class Side { below, above, right, left };

    struct Card {
        // The card's size with its content `width` wide and its arrow on the
        // edge facing the area.
        std::function<QSize(Side side, int width)> sizeFor;
        // The content widths it may take, its own (the widest) first.
        QList<int> widths;
        // How far the arrow's tip keeps from the card's corners.
        int arrowInset = 0;
    };

    struct Result {
        Side side = Side::below;
        QRect rect;
        // The content's width.
        int width = 0;
        // The arrow's tip along the card's edge facing the area, from the
        // card's left (below, above) or top (right, left).
        int arrowAt = 0;
    };

    static Result choose(const QRect &area, const QRect &window, const QList<QRect> &keepClear, const Card &card);
};
