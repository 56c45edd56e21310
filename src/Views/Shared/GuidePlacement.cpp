/*
 * Searches for a card position by trying widths in the given order, and for each width the four
 * sides. On a side it lists candidate positions, the centred one and those touching a control's
 * edge, and tests them from the nearest to the centre outwards. The first that fits and covers
 * nothing is returned at once. Meanwhile the first width also records its least covering position,
 * which is the answer when the search finds no free place.
 */
#include "Views/Shared/GuidePlacement.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

using Side = GuidePlacement::Side;

// Over or under the area the card slides left and right; beside it, up and down.
bool slidesAcross(Side side)
{
    return side == Side::below || side == Side::above;
}

// The card's rectangle with its sliding coordinate at `along`.
QRect cardAt(Side side, const QRect &area, QSize size, int along)
{
    // QRect's bottom() and right() are the last pixel inside, hence the + 1. An area with top 100
    // and height 40 has its bottom at 139, so a card below starts at 140.
    switch (side) {
    case Side::below:
        return QRect(QPoint(along, area.bottom() + 1), size);
    case Side::above:
        return QRect(QPoint(along, area.top() - size.height()), size);
    case Side::right:
        return QRect(QPoint(area.right() + 1, along), size);
    case Side::left:
        return QRect(QPoint(area.left() - size.width(), along), size);
    }
    return {};
}

qint64 coveredArea(const QRect &card, const QList<QRect> &keepClear)
{
    // Sums the overlaps control by control, so a spot under two overlapping controls counts twice.
    // Zero still means that nothing is covered.
    qint64 covered = 0;
    for (const QRect &control : keepClear) {
        const QRect common = card.intersected(control);
        if (!common.isEmpty())
            covered += qint64(common.width()) * common.height();
    }
    return covered;
}

// The card moved by the least that puts it inside the window (its top left
// corner first where it is larger than the window).
QRect keptInside(QRect card, const QRect &window)
{
    // The outer max wins when the card is too large. In a window from 0 to 99, a card 120 wide
    // gets min(left, -20), then max(0, -20) = 0.
    card.moveLeft(std::max(window.left(), std::min(card.left(), window.right() + 1 - card.width())));
    card.moveTop(std::max(window.top(), std::min(card.top(), window.bottom() + 1 - card.height())));
    return card;
}

int arrowFor(Side side, const QRect &card, const QRect &area, int inset)
{
    const bool across = slidesAcross(side);
    const int start = across ? card.left() : card.top();
    const int length = across ? card.width() : card.height();
    const int target = across ? area.center().x() : area.center().y();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, when the edge is shorter than two insets.
    return std::clamp(target - start, inset, std::max(inset, length - inset));
}

} // namespace

GuidePlacement::Result GuidePlacement::choose(const QRect &area, const QRect &window, const QList<QRect> &keepClear,
                                              const Card &card)
{
    // The area itself is never covered either.
    QList<QRect> avoided = keepClear;
    avoided << area;

    std::optional<Result> fallback;
    qint64 fallbackCovered = std::numeric_limits<qint64>::max();
    for (int width : card.widths) {
        for (Side side : {Side::below, Side::above, Side::right, Side::left}) {
            // Asked again for each side and width, as the height depends on both. GuidePopover's
            // callback resizes its content here, so it has to apply the chosen width and side
            // again afterwards.
            const QSize size = card.sizeFor(side, width);
            const bool across = slidesAcross(side);
            const int length = across ? size.width() : size.height();
            const int areaStart = across ? area.left() : area.top();
            const int areaEnd = across ? area.right() : area.bottom();
            const int windowStart = across ? window.left() : window.top();
            const int windowEnd = across ? window.right() : window.bottom();
            // The arrow stays on the area and the card inside the window.
            const int low = std::max(areaStart - length + card.arrowInset, windowStart);
            // With an area from 100 to 199, a length of 300, an inset of 20 and a window from 0 to
            // 999, low is max(-180, 0) = 0 and high is min(179, 700) = 179.
            const int high = std::min(areaEnd - card.arrowInset, windowEnd + 1 - length);
            const int centred = (areaStart + areaEnd + 1) / 2 - length / 2;

            // Low exceeds high when no position meets both conditions. The bounds are put in order
            // for std::clamp, and such a side can then serve only as a fallback.
            QList<int> places{std::clamp(centred, std::min(low, high), std::max(low, high))};
            // Just past each control the card would cover.
            for (const QRect &control : avoided) {
                places << (across ? control.right() + 1 : control.bottom() + 1)
                       << (across ? control.left() - length : control.top() - length);
            }
            // Stable, so of two places equally far from the centre the one listed first is tried
            // first.
            std::stable_sort(places.begin(), places.end(),
                             [centred](int a, int b) { return std::abs(a - centred) < std::abs(b - centred); });
            for (int along : places) {
                const bool slidable = low <= high && along >= low && along <= high;
                const QRect rect = cardAt(side, area, size, along);
                // The range covers only the sliding direction; the contains test also rejects a
                // card that sticks out of the window across it.
                if (slidable && window.contains(rect) && coveredArea(rect, avoided) == 0)
                    return {side, rect, width, arrowFor(side, rect, area, card.arrowInset)};
                if (width != card.widths.constFirst())
                    continue;
                const QRect inside = keptInside(rect, window);
                const qint64 covered = coveredArea(inside, avoided);
                // Strictly less, so on a tie the earlier side, or the place nearer the centre, is
                // kept.
                if (covered < fallbackCovered) {
                    fallbackCovered = covered;
                    // The arrow is worked out from the moved rectangle, because pushing the card
                    // inside may have shifted it along the area.
                    fallback = Result{side, inside, width, arrowFor(side, inside, area, card.arrowInset)};
                }
            }
        }
    }
    // The default result, with an empty rectangle and width 0, comes back only when no widths were
    // given.
    return fallback.value_or(Result{});
}
