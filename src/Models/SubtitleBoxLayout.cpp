/*
 * Finds the font size, wrapping and box of a text by measuring it at falling sizes until its lines
 * fit. place() tries the picture first, then the whole area at the same sizes, then smaller sizes
 * over the area, and at last cuts the lines that do not fit. Placer holds the two rooms, both
 * shortened by the bottom allowance, and turns a chosen wrapping into a box moved inside them.
 */
#include "Models/SubtitleBoxLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace SubtitleBoxLayout {
namespace {

// Absorbs rounding, so a text that fills the room exactly still counts as fitting.
constexpr double kTolerance = 1e-9;
// Sizes below one point cannot be drawn; absurd ones are capped.
constexpr double kLargestSize = 400;

// Along one axis: a span that fits between `low` and `high` moves inside as
// little as needed; one that does not is centred on them.
double settled(double start, double length, double low, double high)
{
    // Between 0 and 100, a length of 20 starting at 90 moves to 80, and a length of 120 starts at
    // -10. The inner max matters when the length exceeds the span by less than the tolerance:
    // std::clamp needs an upper bound not below the lower one.
    if (length <= high - low + kTolerance)
        return std::clamp(start, low, std::max(low, high - length));
    return (low + high - length) / 2;
}

QRectF settledIn(QRectF box, const QRectF &room)
{
    box.moveTo(settled(box.left(), box.width(), room.left(), room.right()),
               settled(box.top(), box.height(), room.top(), room.bottom()));
    return box;
}

// QRectF is valid only with a width and height above zero, so empty rectangles fail too.
bool usable(const QRectF &rect)
{
    return rect.isValid() && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

// Keeps references to the request and the measure, so both must outlive it.
class Placer
{
public:
    Placer(const Request &request, const Measure &measure) : m_request(request), m_measure(measure)
    {
        // The picture stands in for an unusable area, and the area for a picture that lies outside
        // it.
        const QRectF area = usable(request.area) ? request.area : request.picture;
        QRectF picture = request.picture.intersected(area);
        if (!usable(picture))
            picture = area;
        const QMarginsF shadow(0, 0, 0, std::max(0.0, request.bottomAllowance));
        m_pictureRoom = picture.marginsRemoved(shadow);
        m_areaRoom = area.marginsRemoved(shadow);
    }

    bool hasRoom() const { return usable(m_areaRoom) && usable(m_pictureRoom); }
    const QRectF &pictureRoom() const { return m_pictureRoom; }
    const QRectF &areaRoom() const { return m_areaRoom; }

    double wrapWidth(const QRectF &room) const
    {
        // Padding is taken from both sides; the floor of 1 keeps a zero or negative width from
        // reaching the measure.
        return std::max(1.0, room.width() - 2 * m_request.horizontalPadding);
    }

    // The first size from `from` down to `to`, a point at a time, at which
    // every line fits in `room`.
    std::optional<Placement> firstFitting(double from, double to, const QRectF &room) const
    {
        if (from < to)
            return std::nullopt;
        const double width = wrapWidth(room);
        // The step stops at `to`, so the lower limit itself is tried: 20.5 down to 18 tries 20.5,
        // 19.5, 18.5 and 18.
        for (double size = from;; size = std::max(to, size - 1)) {
            const Wrapping wrapping = m_measure(size, width);
            if (double(wrapping.lines) * wrapping.lineHeight <= room.height() + kTolerance)
                return placed(size, width, wrapping, wrapping.lines, false);
            if (size <= to)
                return std::nullopt;
        }
    }

    Placement placed(double size, double width, const Wrapping &wrapping, int lines, bool elided) const
    {
        Placement result;
        result.fontSize = size;
        result.wrapWidth = width;
        result.lines = lines;
        result.elided = elided;
        result.lineHeight = wrapping.lineHeight;
        // The box is as wide as the widest line, not the wrap width, plus the padding.
        QRectF box(0, 0, std::min(wrapping.widest, width) + 2 * m_request.horizontalPadding,
                   wrapping.lineHeight * double(lines));
        const QPointF centre(std::isfinite(m_request.centre.x()) ? m_request.centre.x() : m_pictureRoom.center().x(),
                             std::isfinite(m_request.centre.y()) ? m_request.centre.y() : m_pictureRoom.center().y());
        box.moveCenter(centre);
        // The area is settled last and so has the final word: a box too tall for the picture is
        // centred on it, then pushed back inside the area.
        if (hasRoom())
            box = settledIn(settledIn(box, m_pictureRoom), m_areaRoom);
        result.box = box;
        return result;
    }

private:
    const Request &m_request;
    const Measure &m_measure;
    QRectF m_pictureRoom;
    QRectF m_areaRoom;
};

} // namespace

Placement place(const Request &request, const Measure &measure)
{
    const double setSize =
        std::isfinite(request.fontSize) ? std::clamp(request.fontSize, 1.0, kLargestSize) : kLargestSize;
    // The legible size is capped by the set size, so a text set smaller than that is not enlarged
    // by it.
    const double smallest =
        std::max(1.0, std::floor(std::max(setSize * kSmallestScale, std::min(setSize, kSmallestLegibleSize))));
    const double shrunk = std::max(smallest, std::floor(setSize * kShrinkScale));
    const Placer placer(request, measure);
    if (!placer.hasRoom()) {
        // Nowhere to draw: the text as set, for a widget that has no size yet.
        const double width = placer.wrapWidth(request.picture);
        const Wrapping wrapping = measure(setSize, width);
        return placer.placed(setSize, width, wrapping, wrapping.lines, false);
    }
    if (auto onPicture = placer.firstFitting(setSize, shrunk, placer.pictureRoom()))
        return *onPicture;
    if (auto overArea = placer.firstFitting(setSize, shrunk, placer.areaRoom()))
        return *overArea;
    // `shrunk` was already tried over the area, so this starts a point lower. Both limits are
    // whole numbers, so that start is not below `smallest`.
    if (shrunk > smallest) {
        if (auto smaller = placer.firstFitting(shrunk - 1, smallest, placer.areaRoom()))
            return *smaller;
    }
    // Too long for the whole area even at the smallest size: the lines it holds.
    const double width = placer.wrapWidth(placer.areaRoom());
    const Wrapping wrapping = measure(smallest, width);
    // A height of 100 with lines of 30 holds 3. One line is kept even when none fits, and a line
    // height of zero is not divided by.
    const int room = wrapping.lineHeight > 0
        ? std::max(1, int(std::floor(placer.areaRoom().height() / wrapping.lineHeight + kTolerance)))
        : 1;
    const int lines = std::min(room, std::max(1, wrapping.lines));
    return placer.placed(smallest, width, wrapping, lines, lines < wrapping.lines);
}

} // namespace SubtitleBoxLayout
