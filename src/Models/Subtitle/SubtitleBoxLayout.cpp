#include "Models/Subtitle/SubtitleBoxLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace SubtitleBoxLayout {
namespace {

constexpr double kTolerance = 1e-9;
// Sizes below one point cannot be drawn; absurd ones are capped.
constexpr double kLargestSize = 400;

// Along one axis: a span that fits between `low` and `high` moves inside as
// little as needed; one that does not is centred on them.
double settled(double start, double length, double low, double high)
{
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

bool usable(const QRectF &rect)
{
    return rect.isValid() && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

class Placer
{
public:
    Placer(const Request &request, const Measure &measure) : m_request(request), m_measure(measure)
    {
        const QRectF area = usable(request.area) ? request.area : request.picture;
        QRectF picture = request.picture.intersected(area);
        if (!usable(picture))
            picture = area;
        m_allowance = std::isfinite(request.bottomAllowance) ? std::max(0.0, request.bottomAllowance) : 0.0;
        const QMarginsF shadow(0, 0, 0, m_allowance);
        m_pictureRoom = picture.marginsRemoved(shadow);
        m_areaRoom = area.marginsRemoved(shadow);
        for (const QRectF &rect : request.opaque)
            if (usable(rect) && !rect.isEmpty())
                m_opaque.append(rect);
        m_everything = m_opaque;
        for (const QRectF &rect : request.seeThrough)
            if (usable(rect) && !rect.isEmpty())
                m_everything.append(rect);
    }

    bool hasRoom() const { return usable(m_areaRoom) && usable(m_pictureRoom); }
    const QRectF &pictureRoom() const { return m_pictureRoom; }
    const QRectF &areaRoom() const { return m_areaRoom; }
    const QList<QRectF> &opaque() const { return m_opaque; }
    const QList<QRectF> &everything() const { return m_everything; }

    double wrapWidth(const QRectF &room) const
    {
        return std::max(1.0, room.width() - 2 * m_request.horizontalPadding);
    }

    // The first size from `from` down to `to`, a point at a time, at which
    // every line fits in `room` clear of `clearOf`; first one at which the
    // text keeps its own lines, where it has a number of them, then any.
    std::optional<Placement> firstFitting(double from, double to, const QRectF &room,
                                          const QList<QRectF> &clearOf) const
    {
        if (m_request.textLines > 0) {
            if (auto kept = firstFitting(from, to, room, clearOf, m_request.textLines))
                return kept;
        }
        return firstFitting(from, to, room, clearOf, std::numeric_limits<int>::max());
    }

    std::optional<Placement> firstFitting(double from, double to, const QRectF &room, const QList<QRectF> &clearOf,
                                          int mostLines) const
    {
        if (from < to)
            return std::nullopt;
        const double width = wrapWidth(room);
        for (double size = from;; size = std::max(to, size - 1)) {
            const Wrapping wrapping = m_measure(size, width);
            if (wrapping.lines <= mostLines
                && double(wrapping.lines) * wrapping.lineHeight <= room.height() + kTolerance) {
                const QRectF box = asked(width, wrapping, wrapping.lines);
                if (const auto clear = clearPlace(box, room, clearOf))
                    return placed(size, width, wrapping, wrapping.lines, false, *clear);
            }
            if (size <= to)
                return std::nullopt;
        }
    }

    // The box of `lines` lines centred where the request asks, moved as little
    // as needed onto the picture (where it fits there) and into the area.
    QRectF asked(double width, const Wrapping &wrapping, int lines) const
    {
        QRectF box(0, 0, std::min(wrapping.widest, width) + 2 * m_request.horizontalPadding,
                   wrapping.lineHeight * double(lines));
        const QPointF centre(std::isfinite(m_request.centre.x()) ? m_request.centre.x() : m_pictureRoom.center().x(),
                             std::isfinite(m_request.centre.y()) ? m_request.centre.y() : m_pictureRoom.center().y());
        box.moveCenter(centre);
        if (hasRoom())
            box = settledIn(settledIn(box, m_pictureRoom), m_areaRoom);
        return box;
    }

    // `box` moved up or down as little as needed to lie in `room` with it and
    // the shadow under it meeting none of `clearOf`; up where both ways are
    // as far. None where no place in `room` is clear.
    std::optional<QRectF> clearPlace(QRectF box, const QRectF &room, const QList<QRectF> &clearOf) const
    {
        const double minTop = room.top();
        const double maxTop = room.bottom() - box.height();
        if (maxTop < minTop - kTolerance)
            return std::nullopt;
        // The tops that would bring the box under each rectangle beside it.
        struct Span {
            double from;
            double to;
        };
        std::vector<Span> blocked;
        for (const QRectF &rect : clearOf)
            if (rect.left() < box.right() - kTolerance && rect.right() > box.left() + kTolerance)
                blocked.push_back({rect.top() - box.height() - m_allowance, rect.bottom()});
        const auto clear = [&](double top) {
            return std::none_of(blocked.begin(), blocked.end(), [&](const Span &span) {
                return top > span.from + kTolerance && top < span.to - kTolerance;
            });
        };
        const double wanted = std::clamp(box.top(), minTop, std::max(minTop, maxTop));
        std::vector<double> tops{wanted};
        for (const Span &span : blocked)
            for (const double top : {span.from, span.to})
                tops.push_back(std::clamp(top, minTop, std::max(minTop, maxTop)));
        std::optional<double> best;
        for (const double top : tops) {
            if (!clear(top))
                continue;
            const double distance = std::abs(top - wanted);
            if (!best || distance < std::abs(*best - wanted) - kTolerance
                || (distance <= std::abs(*best - wanted) + kTolerance && top < *best))
                best = top;
        }
        if (!best)
            return std::nullopt;
        box.moveTop(*best);
        return box;
    }

    // The tallest stretch of `room`, across its width, that none of `clearOf`
    // reaches into (the shadow's allowance kept above each); of two as tall,
    // the one nearer where the text was asked to be. `room` itself when
    // nothing is clear.
    QRectF tallestClear(const QRectF &room, const QList<QRectF> &clearOf) const
    {
        std::vector<std::pair<double, double>> taken;
        for (const QRectF &rect : clearOf)
            if (rect.left() < room.right() && rect.right() > room.left())
                taken.emplace_back(rect.top() - m_allowance, rect.bottom());
        std::sort(taken.begin(), taken.end());
        const double wanted = std::isfinite(m_request.centre.y()) ? m_request.centre.y() : room.center().y();
        std::optional<QRectF> best;
        double top = room.top();
        const auto consider = [&](double bottom) {
            bottom = std::min(bottom, room.bottom());
            if (bottom - top <= kTolerance)
                return;
            const QRectF band(room.left(), top, room.width(), bottom - top);
            const auto distance = [&](const QRectF &r) {
                return std::abs(std::clamp(wanted, r.top(), r.bottom()) - wanted);
            };
            if (!best || band.height() > best->height() + kTolerance
                || (band.height() >= best->height() - kTolerance && distance(band) < distance(*best)))
                best = band;
        };
        for (const auto &[from, to] : taken) {
            consider(from);
            top = std::max(top, to);
        }
        consider(room.bottom());
        return best.value_or(room);
    }

    Placement placed(double size, double width, const Wrapping &wrapping, int lines, bool elided,
                     const QRectF &box) const
    {
        Placement result;
        result.fontSize = size;
        result.wrapWidth = width;
        result.lines = lines;
        result.elided = elided;
        result.lineHeight = wrapping.lineHeight;
        result.box = box;
        const QRectF shadowed = box.adjusted(0, 0, 0, m_allowance);
        result.overSeeThrough =
            std::any_of(m_request.seeThrough.begin(), m_request.seeThrough.end(),
                        [&](const QRectF &rect) { return usable(rect) && rect.intersects(shadowed); });
        return result;
    }

private:
    const Request &m_request;
    const Measure &m_measure;
    QRectF m_pictureRoom;
    QRectF m_areaRoom;
    double m_allowance = 0;
    QList<QRectF> m_opaque;
    QList<QRectF> m_everything;
};

} // namespace

Placement place(const Request &request, const Measure &measure)
{
    const double setSize =
        std::isfinite(request.fontSize) ? std::clamp(request.fontSize, 1.0, kLargestSize) : kLargestSize;
    const double smallest =
        std::max(1.0, std::floor(std::max(setSize * kSmallestScale, std::min(setSize, kSmallestLegibleSize))));
    const double shrunk = std::max(smallest, std::floor(setSize * kShrinkScale));
    const Placer placer(request, measure);
    if (!placer.hasRoom()) {
        // Nowhere to draw: the text as set, for a widget that has no size yet.
        const double width = placer.wrapWidth(request.picture);
        const Wrapping wrapping = measure(setSize, width);
        return placer.placed(setSize, width, wrapping, wrapping.lines, false,
                             placer.asked(width, wrapping, wrapping.lines));
    }
    // Clear of everything over the picture while any step finds room; then
    // over the see-through layers, never under an opaque control.
    for (const QList<QRectF> *clearOf : {&placer.everything(), &placer.opaque()}) {
        if (clearOf == &placer.opaque() && placer.opaque().size() == placer.everything().size())
            break; // nothing see-through to lay the text over
        if (auto onPicture = placer.firstFitting(setSize, shrunk, placer.pictureRoom(), *clearOf))
            return *onPicture;
        if (auto overArea = placer.firstFitting(setSize, shrunk, placer.areaRoom(), *clearOf))
            return *overArea;
        if (shrunk > smallest) {
            if (auto smaller = placer.firstFitting(shrunk - 1, smallest, placer.areaRoom(), *clearOf))
                return *smaller;
        }
    }
    // Too long for the whole area even at the smallest size: the lines the
    // tallest stretch clear of the opaque controls holds.
    const QRectF room = placer.tallestClear(placer.areaRoom(), placer.opaque());
    const double width = placer.wrapWidth(placer.areaRoom());
    const Wrapping wrapping = measure(smallest, width);
    const int fitting = wrapping.lineHeight > 0
        ? std::max(1, int(std::floor(room.height() / wrapping.lineHeight + kTolerance)))
        : 1;
    const int lines = std::min(fitting, std::max(1, wrapping.lines));
    const QRectF box = settledIn(placer.asked(width, wrapping, lines), room);
    return placer.placed(smallest, width, wrapping, lines, lines < wrapping.lines, box);
}

} // namespace SubtitleBoxLayout
