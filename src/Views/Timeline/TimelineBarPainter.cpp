/*
 * Draws a timeline bar in four passes: track, played fill, an overlay of discarded spans and
 * resting ticks, and live marks such as the playhead. The track and overlay are rendered into
 * images by `buildLayers`, while `compose` draws the fill and marks afresh between and above them
 * on each paint. Cached painting goes through `layers`, which rebuilds the images only when its
 * key differs or they are not valid; whole painting builds its own set and leaves the cache alone.
 * Ticks computed during a build are stored with the images, so marks and overlay agree on tick
 * positions.
 */
#include "Views/Timeline/TimelineBarPainter.h"

#include "DesignSystem/Palette.h"
#include "Models/Video/TimelineCutPointLayout.h"
#include "Stores/Segment/CutPointStore.h"

#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kBarHeight = TimelineBarPainter::barHeight;

// A rectangle with its own radius per corner; radii that would overlap along
// an edge shrink together, so a narrow shape stays a clean pill.
QPainterPath unevenRoundedRect(const QRectF &r, double topLeft, double topRight, double bottomRight,
                               double bottomLeft)
{
    QPainterPath path;
    // The negated comparisons also turn away NaN sizes, and the empty path that results fills
    // nothing.
    if (!(r.width() > 0) || !(r.height() > 0))
        return path;
    double scale = 1;
    // Keeps the smallest ratio over all four edges, so one scale serves each corner. A played fill
    // 4 wide with radii 6 and 2 needs 8 along its top, giving a scale of 0.5 and radii of 3 and 1,
    // which exactly use up the width.
    const auto fit = [&scale](double a, double b, double room) {
        if (a + b > room)
            scale = std::min(scale, room / (a + b));
    };
    fit(topLeft, topRight, r.width());
    fit(bottomLeft, bottomRight, r.width());
    fit(topLeft, bottomLeft, r.height());
    fit(topRight, bottomRight, r.height());
    topLeft *= scale;
    topRight *= scale;
    bottomRight *= scale;
    bottomLeft *= scale;
    // The outline runs clockwise from just after the top-left corner. Qt measures arc angles
    // counter-clockwise from three o'clock, hence the -90 sweeps; each arc's box is twice its
    // radius wide and touches the two edges it joins.
    path.moveTo(r.left() + topLeft, r.top());
    path.lineTo(r.right() - topRight, r.top());
    path.arcTo(QRectF(r.right() - 2 * topRight, r.top(), 2 * topRight, 2 * topRight), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    path.arcTo(QRectF(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight),
               0, -90);
    path.lineTo(r.left() + bottomLeft, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
    path.lineTo(r.left(), r.top() + topLeft);
    path.arcTo(QRectF(r.left(), r.top(), 2 * topLeft, 2 * topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

// Blends `color` over axis-aligned rectangles (logical units) in a
// premultiplied ARGB32 image, each pixel by the share of it a rectangle
// covers: the antialiased fill a painter gives, without its cost per shape,
// which matters for thousands of cut-point ticks.
void blendRects(QImage &image, const QList<QRectF> &rects, const QColor &color)
{
    // The pixel arithmetic below holds only for premultiplied 32-bit pixels, so an image in
    // another format is left unchanged. `buildLayers` creates its images in the required one.
    if (rects.isEmpty() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const double dpr = image.devicePixelRatio();
    const int width = image.width(), height = image.height();
    const qsizetype stride = image.bytesPerLine();
    uchar *bits = image.bits();
    const double alpha = color.alphaF();
    const double premultiplied[4] = {color.redF() * alpha * 255, color.greenF() * alpha * 255,
                                     color.blueF() * alpha * 255, alpha * 255};
    // What a pixel covered `share` of itself receives: the colour's part,
    // rounded down, and the part of what lies below it that stays (of 256),
    // rounded up, so no channel can pass 255.
    struct Blend {
        quint32 add = 0;
        quint32 keep = 256;
    };
    const auto blendFor = [&](double share) {
        const auto part = [&](int channel) { return quint32(std::floor(premultiplied[channel] * share)); };
        return Blend{qRgba(int(part(0)), int(part(1)), int(part(2)), int(part(3))),
                     256 - quint32(std::floor(alpha * share * 256))};
    };
    // Scales two channels per multiplication. A channel of at most 255 times a `keep` of at most
    // 256 still fits in 16 bits, so neighbours cannot spill into each other; the mask then drops
    // the fractions. With `keep` 128, a channel of 255 becomes 127 before `add` goes on top.
    const auto apply = [](QRgb below, const Blend &b) {
        const quint32 rb = (((below & 0xff00ff) * b.keep) >> 8) & 0xff00ff;
        const quint32 ag = ((((below >> 8) & 0xff00ff) * b.keep) >> 8) & 0xff00ff;
        return b.add + (rb | (ag << 8));
    };
    QVarLengthArray<double, 8> columnShare;
    QVarLengthArray<Blend, 8> fullRow;
    for (const QRectF &r : rects) {
        // Rectangles come in logical units and are scaled to device pixels, then cut to the image.
        // This clamp is what keeps the row and column indices below inside the pixel buffer.
        const double x0 = std::max(0.0, r.left() * dpr), x1 = std::min(double(width), r.right() * dpr);
        const double y0 = std::max(0.0, r.top() * dpr), y1 = std::min(double(height), r.bottom() * dpr);
        if (!(x1 > x0) || !(y1 > y0))
            continue;
        const int left = int(std::floor(x0)), right = int(std::ceil(x1));
        const int top = int(std::floor(y0)), bottom = int(std::ceil(y1));
        columnShare.resize(right - left);
        fullRow.resize(right - left);
        // Shares are worked out once per column. A tick from 9.5 to 10.5 at a ratio of 1 covers
        // half of pixels 9 and 10; at a ratio of 2 it runs from 19 to 21 and covers two pixels
        // fully.
        for (int x = left; x < right; ++x) {
            columnShare[x - left] = std::min(x1, x + 1.0) - std::max(x0, double(x));
            fullRow[x - left] = blendFor(columnShare[x - left]);
        }
        for (int y = top; y < bottom; ++y) {
            const double rowShare = std::min(y1, y + 1.0) - std::max(y0, double(y));
            auto *line = reinterpret_cast<QRgb *>(bits + y * stride) + left;
            // Rows covered in full reuse the blends prepared above. Only a partly covered top or
            // bottom row needs its blends computed per pixel, with the row and column shares
            // multiplied.
            if (rowShare >= 1.0) {
                for (int i = 0; i < right - left; ++i)
                    line[i] = apply(line[i], fullRow[i]);
            } else {
                for (int i = 0; i < right - left; ++i)
                    line[i] = apply(line[i], blendFor(columnShare[i] * rowShare));
            }
        }
    }
}
} // namespace

TimelineBarPainter::TimelineBarPainter(CutPointStore *cutPointStore)
    : m_cuts(cutPointStore)
{
}

// The position is `progress` as a share of the bar's width, the same measure the played fill uses,
// so the fill ends under the playhead. Without a duration there is no playhead.
std::optional<double> TimelineBarPainter::Frame::playheadX() const
{
    return duration > 0 ? std::optional<double>(width * progress) : std::nullopt;
}

QList<TimelineCutPointTick> TimelineBarPainter::ticksFor(const Frame &f) const
{
    return m_cuts ? TimelineCutPointLayout::ticks(m_cuts->cutPoints(), f.visibleStart, f.visibleDuration, f.width)
                  : QList<TimelineCutPointTick>{};
}

void TimelineBarPainter::paintTrack(QPainter &p, const Frame &f)
{
    // Track, with its border inside the shape.
    QPainterPath track;
    track.addRoundedRect(QRectF(0, 4, f.width, 12), 6, 6);
    p.fillPath(track, Palette::timelineTrack());
    QPainterPath border;
    // A stroke 1 wide centred on 4.5 covers 4 to 5, so its outer side meets the edge of the fill;
    // the radius shrinks by the same half point to keep the curves parallel.
    border.addRoundedRect(QRectF(0.5, 4.5, f.width - 1, 11), 5.5, 5.5);
    p.strokePath(border, QPen(Palette::separator(), 1));
}

void TimelineBarPainter::paintPlayedFill(QPainter &p, const Frame &f)
{
    // Round on the left, nearly square on the right.
    if (f.progress > 0 && f.duration > 0)
        p.fillPath(unevenRoundedRect(QRectF(0, 4, f.width * f.progress, 12), 6, 2, 2, 6), Palette::active());
}

void TimelineBarPainter::drawOverlay(QImage &image, const Frame &f, const QList<TimelineCutPointTick> &ticks) const
{
    const double W = f.width, H = kBarHeight, vs = f.visibleStart, vd = f.visibleDuration;
    // Discarded segments: a tint, and stripes with edge lines where there is
    // room for them, inside the bar's rounded frame. The frame only bites
    // within a corner radius of either end, so only spans reaching there are
    // clipped to it by the painter; the rest are blended straight in.
    if (m_cuts && f.duration > 0 && vd > 0) {
        constexpr double corner = 6;
        const auto &segments = m_cuts->segments();
        const QColor tint = Palette::withOpacity(Palette::textPrimary(), 0.22);
        const QColor stripe = Palette::timelineTrack();
        const QColor edge = Palette::withOpacity(Palette::textSecondary(), 0.5);
        QList<QRectF> inner, atEnds, striped;
        for (const CutSegment &s : m_cuts->cutSegments()) {
            // The cut segment's `id` serves as an index into `segments`, so one out of range is
            // skipped before the lookup.
            if (s.id < 0 || s.id >= segments.size() || !segments[s.id].isDiscarded)
                continue;
            // Only the part inside the view is drawn. With a view starting at 10 and lasting 20 on
            // a bar 400 wide, a segment from 5 to 15 is cut to 10 to 15 and becomes a rectangle
            // from x 0 to 100.
            const double start = std::max(s.start, vs), end = std::min(s.start + s.duration, vs + vd);
            if (start >= end)
                continue;
            const double w = (end - start) / vd * W;
            if (w <= 0)
                continue;
            const QRectF r((start - vs) / vd * W, 4, w, 12);
            (r.left() < corner || r.right() > W - corner ? atEnds : inner).append(r);
            if (r.width() >= 10)
                striped.append(r);
        }
        // This writes to the pixels directly, so it runs before a painter is opened on the image.
        // The ticks further down are likewise blended after that painter has gone out of scope.
        // Tints must also come before the stripes that lie on them.
        blendRects(image, inner, tint);
        if (!atEnds.isEmpty() || !striped.isEmpty()) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath frame;
            frame.addRoundedRect(QRectF(0, 0, W, H), corner, corner);
            p.setClipPath(frame);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRects(atEnds.constData(), int(atEnds.size()));
            for (const QRectF &r : std::as_const(striped)) {
                p.save();
                // Intersecting keeps the rounded frame clip in force as well; the save and restore
                // around it stop one segment's clip from narrowing the next.
                p.setClipRect(r, Qt::IntersectClip);
                const double h = r.height();
                p.setBrush(stripe);
                // Each stripe leans right by the height of the rectangle, so the loop starts that
                // far to the left. With a height of 12, the first stripe lies outside at the top
                // but reaches the left corner at the bottom; starting at `left` would leave that
                // corner bare.
                for (double x = r.left() - h; x < r.right() + h; x += 8) {
                    const QPointF stripeShape[4] = {
                        {x, r.top()}, {x + 3, r.top()}, {x + 3 + h, r.bottom()}, {x + h, r.bottom()}};
                    p.drawConvexPolygon(stripeShape, 4);
                }
                p.fillRect(QRectF(r.left(), r.top(), 1, h), edge);
                p.fillRect(QRectF(r.right() - 1, r.top(), 1, h), edge);
                p.restore();
            }
        }
    }

    // Resting cut-point ticks; the selected and hovered ones are drawn on top.
    // Thousands of them: blended straight in, one pass per style.
    QList<QRectF> normalRects, denseRects;
    normalRects.reserve(ticks.size());
    for (const auto &t : ticks) {
        if (t.index == f.selected || t.index == f.hovered)
            continue;
        // Dense ticks are short stubs 4 high on the bottom edge, while the others are 16 high and
        // centred in the bar.
        if (t.isDense)
            denseRects.append(QRectF(t.x - 0.75, H - 4, 1.5, 4));
        else
            normalRects.append(QRectF(t.x - 0.5, (H - 16) / 2, 1, 16));
    }
    blendRects(image, normalRects, Palette::withOpacity(Palette::textPrimary(), 0.7));
    blendRects(image, denseRects, Palette::withOpacity(Palette::textPrimary(), 0.6));
}

void TimelineBarPainter::paintMarks(QPainter &p, const Frame &f, const QList<TimelineCutPointTick> &ticks)
{
    const double W = f.width, H = kBarHeight;
    p.setPen(Qt::NoPen);
    // Negative indices mean nothing is selected or hovered, and then the walk over the ticks is
    // skipped.
    if (f.selected >= 0 || f.hovered >= 0) {
        for (const auto &t : ticks) {
            // A tick both hovered and selected is drawn only as selected. The selected one comes
            // in a second loop so that it lies on top when the two overlap.
            if (t.index == f.hovered && f.selected != f.hovered) {
                const double hh = t.isDense ? 8 : H;
                p.setBrush(Palette::danger());
                p.drawRoundedRect(QRectF(t.x - 1.5, H - hh, 3, hh), 1.5, 1.5);
            }
        }
        for (const auto &t : ticks) {
            if (t.index != f.selected)
                continue;
            // While a cut point is being moved the pulsing edit marker stands for it.
            p.setBrush(f.editing ? Palette::withOpacity(Palette::editing(), f.editMarkerOpacity) : Palette::active());
            p.drawRoundedRect(QRectF(t.x - 1.5, 0, 3, H), 1.5, 1.5);
            break;
        }
    }

    // Playhead: line and knob with an inner ring.
    if (const auto playhead = f.playheadX()) {
        const double x = *playhead;
        p.setBrush(Palette::textPrimary());
        p.drawRoundedRect(QRectF(x - 1, -2, 2, 24), 1, 1);
        p.drawEllipse(QPointF(x, 4), 3.5, 3.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Palette::surfaceInset(), 1.5));
        // A pen 1.5 wide at radius 2.75 covers 2 to 3.5, so the ring ends flush with the knob's
        // edge.
        p.drawEllipse(QPointF(x, 4), 2.75, 2.75);
        p.setPen(Qt::NoPen);
    }
    // Drag preview line.
    if (f.dragPreviewTime) {
        const double vd = f.visibleDuration;
        const double x = vd > 0 ? (*f.dragPreviewTime - f.visibleStart) / vd * W : 0;
        p.fillRect(QRectF(x - 0.5, 0, 1, H), Palette::withOpacity(Palette::textPrimary(), 0.5));
    }
}

void TimelineBarPainter::buildLayers(Layers &layers, const Frame &f, qreal dpr) const
{
    layers.ticks = ticksFor(f);
    // Rounding up gives a fractional width its last partial pixel: 333 points at a ratio of 1.5
    // make 500 pixels. The minimum of 1 avoids a null image, which cannot be painted on, when the
    // bar has no width.
    const QSize pixels(std::max(1, int(std::ceil(f.width * dpr))), int(std::ceil(kBarHeight * dpr)));
    for (QImage *image : {&layers.track, &layers.overlay}) {
        if (image->size() != pixels)
            *image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image->setDevicePixelRatio(dpr);
        // Needed for new and reused images alike: a new `QImage` has undefined contents, and a
        // reused one still holds the previous layer, which the blending would add to.
        image->fill(Qt::transparent);
    }
    {
        QPainter p(&layers.track);
        p.setRenderHint(QPainter::Antialiasing);
        paintTrack(p, f);
    }
    drawOverlay(layers.overlay, f, layers.ticks);
}

void TimelineBarPainter::compose(QPainter &p, const Frame &f, const Layers &layers, const QRect &dirty) const
{
    const qreal dpr = layers.track.devicePixelRatio();
    p.save();
    p.setClipRect(dirty);
    p.setRenderHint(QPainter::Antialiasing);
    // `drawImage` takes its source rectangle in image pixels but its target in logical units, so
    // the dirty area is scaled by the ratio the layers were built with.
    const QRectF source(dirty.x() * dpr, dirty.y() * dpr, dirty.width() * dpr, dirty.height() * dpr);
    p.drawImage(QRectF(dirty), layers.track, source);
    // The fill goes between the two images, so that discarded tints and ticks stay visible over
    // the played part. This is why track and overlay are separate layers. Shapes are drawn whole,
    // and the clip limits them to the dirty area.
    paintPlayedFill(p, f);
    p.drawImage(QRectF(dirty), layers.overlay, source);
    paintMarks(p, f, layers.ticks);
    p.restore();
}

void TimelineBarPainter::paintWhole(QPainter &p, const Frame &f) const
{
    Layers fresh;
    buildLayers(fresh, f, p.device() ? p.device()->devicePixelRatioF() : 1.0);
    compose(p, f, fresh, QRect(0, 0, int(std::ceil(f.width)), int(kBarHeight)));
}

const TimelineBarPainter::Layers &TimelineBarPainter::layers(const Frame &f, qreal dpr)
{
    // The key holds what is baked into the images. `selected` and `hovered` belong here because
    // the overlay leaves those ticks out. Progress, drag preview and edit marker state are absent
    // since `compose` draws them live, so a moving playhead causes no rebuild. The cut points and
    // segments are not compared either: after a change to them, `valid` must be cleared for the
    // next paint to show it.
    Layers::Key key;
    key.width = f.width;
    key.dpr = dpr;
    key.duration = f.duration;
    key.zoom = f.zoom;
    key.offset = f.offset;
    key.selected = f.selected;
    key.hovered = f.hovered;
    key.scheme = int(Palette::currentScheme());
    if (m_layers.valid && m_layers.key == key)
        return m_layers;
    m_layers.key = key;
    m_layers.valid = true;
    ++m_layers.builds;
    buildLayers(m_layers, f, dpr);
    return m_layers;
}

void TimelineBarPainter::paintCached(QPainter &p, const Frame &f, const QRect &dirty, qreal dpr)
{
    compose(p, f, layers(f, dpr), dirty);
}

// Covers both the old and the new playhead position, in either direction, so one repaint erases
// and redraws it. A move from 100 to 103.5 gives columns 94 to 110. `QRect` counts its
// bottom-right point as inside, hence `height - 1`.
QRect TimelineBarPainter::playheadStrip(double from, double to, int height)
{
    // The knob reaches 3.5 points out.
    constexpr double reach = 6;
    const double left = std::min(from, to) - reach;
    const double right = std::max(from, to) + reach;
    return QRect(QPoint(int(std::floor(left)), 0), QPoint(int(std::ceil(right)), height - 1));
}
