/*
 * Turns bucket values and time positions into strip coordinates, and a strip x back into a time. A
 * Viewport picks the visible window: it starts at offset × duration and lasts duration / zoom
 * seconds. envelope and columnAmplitudes choose the same visible buckets, one giving a polygon and
 * the other a height per column. Unusable input gives an empty, zero or absent result instead of
 * an error.
 */
#include "Models/Video/WaveformGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace WaveformGeometry {

float identityCurve(float v) { return v; }
// v^0.75 as √v · ∜v: two square roots cost far less than a general power.
float rmsCurve(float v)
{
    // Written as a negation so that NaN also gives 0.
    if (!(v > 0))
        return 0.0f;
    // For 0.0625 the root is 0.25 and its own root 0.5, which gives 0.125.
    const float root = std::sqrt(v);
    return root * std::sqrt(root);
}

bool drawsRms(const QList<float> &peaks, const QList<float> &rms)
{
    return !rms.isEmpty() && rms.size() == peaks.size();
}

// Places one point at each visible bucket's centre, above and below the middle line. With 16
// buckets over 8 seconds, zoom 2 and offset 0.25, the window runs from 2 to 6 seconds and takes
// buckets 4 to 12. At width 400 their centres run from x = 25 to x = 425, so the outer points may
// lie beyond the strip's edges.
QList<QPointF> envelope(const QList<float> &values, const Viewport &v, float (*curve)(float))
{
    QList<QPointF> path;
    const qsizetype n = values.size();
    if (n == 0 || !(v.duration > 0) || !(v.width > 0) || !std::isfinite(v.duration) || !std::isfinite(v.zoom)
        || !std::isfinite(v.offset) || v.zoom <= 0)
        return path;
    const double bucket = v.duration / double(n);
    const double startTime = v.offset * v.duration;
    const double endTime = startTime + v.duration / v.zoom;
    const double span = endTime - startTime;
    if (!(span > 0))
        return path;
    // Compared as a double before the cast, so an offset past the last bucket ends here and is not
    // converted to an index.
    const double firstRaw = std::trunc(startTime / bucket);
    if (!(firstRaw < double(n)))
        return path;
    const qsizetype first = qsizetype(std::max(0.0, firstRaw));
    const qsizetype last = std::min<qsizetype>(n - 1, qsizetype(std::max(0.0, std::trunc(endTime / bucket))));
    if (last < first)
        return path;
    const double mid = v.height * 0.5;
    const qsizetype count = last - first + 1;
    // Two points per bucket, plus up to four on the centre line.
    path.reserve(count * 2 + 4);
    QList<double> xs(count), as(count);
    for (qsizetype i = first; i <= last; ++i) {
        float value = values[i];
        if (!std::isfinite(value))
            value = 0;
        const double a = double(curve(std::clamp(value, 0.0f, 1.0f))) * mid * amplitudeShare;
        xs[i - first] = ((double(i) + 0.5) * bucket - startTime) / span * v.width;
        as[i - first] = a;
    }
    // The order makes one closed shape: in along the centre line, across the top from left to
    // right, then back along the bottom from right to left.
    path.append(QPointF(0, mid));
    if (xs.front() > 0)
        path.append(QPointF(xs.front(), mid));
    for (qsizetype k = 0; k < count; ++k)
        path.append(QPointF(xs[k], mid - as[k]));
    path.append(QPointF(xs.back(), mid));
    if (v.width > xs.back())
        path.append(QPointF(v.width, mid));
    for (qsizetype k = count - 1; k >= 0; --k)
        path.append(QPointF(xs[k], mid + as[k]));
    return path;
}

// Works in two passes: the first takes the loudest bucket centred in each column, the second
// raises columns to the straight line between neighbouring centres. Both are needed, since dense
// buckets would lose peaks by sampling alone and sparse ones would leave gaps.
void columnAmplitudes(const QList<float> &values, const Viewport &v, float (*curve)(float), int columns,
                      std::vector<float> &out)
{
    // Done before the checks, so an early return still leaves one zero per column.
    out.assign(size_t(std::max(columns, 0)), 0.0f);
    const qsizetype n = values.size();
    if (columns <= 0 || n == 0 || !(v.duration > 0) || !(v.width > 0) || !std::isfinite(v.duration)
        || !std::isfinite(v.width) || !std::isfinite(v.zoom) || !std::isfinite(v.offset) || v.zoom <= 0)
        return;
    const double bucket = v.duration / double(n);
    const double startTime = v.offset * v.duration;
    const double span = v.duration / v.zoom;
    const double firstRaw = std::trunc(startTime / bucket);
    if (!(span > 0) || !(firstRaw < double(n)))
        return;
    const qsizetype first = qsizetype(std::max(0.0, firstRaw));
    const qsizetype last =
        std::min<qsizetype>(n - 1, qsizetype(std::max(0.0, std::trunc((startTime + span) / bucket))));
    if (last < first)
        return;
    const double scale = v.height * 0.5 * amplitudeShare;
    // Bucket centres in column units: bucket i sits at origin + step × i.
    const double columnsPerPoint = double(columns) / v.width;
    // With 16 buckets over 8 seconds, zoom 2, offset 0.25, and 400 columns over width 400, step is
    // 50 and origin is -175, so bucket 4 is centred at 25.
    const double step = bucket / span * v.width * columnsPerPoint;
    const double origin = (0.5 * bucket - startTime) / span * v.width * columnsPerPoint;
    if (!(step > 0) || !std::isfinite(origin))
        return;
    const float *data = values.constData();
    // Values outside 0…1 are clamped; values that are not numbers count as silence.
    const auto raw = [data](qsizetype i) {
        const float value = data[i];
        return value >= 0.0f && value <= 1.0f ? value : (value > 1.0f && std::isfinite(value) ? 1.0f : 0.0f);
    };
    // First bucket whose centre lies at or right of column edge e.
    const auto firstBucketFrom = [&](double e) {
        // With step 50 and origin -175, edge 100 gives 5.5 and so bucket 6, centred at 125. A
        // centre exactly on an edge belongs to the column on its right. The upper limit is last +
        // 1 because the result also serves as an exclusive end.
        const double i = std::ceil((e - origin) / step);
        return qsizetype(std::clamp(i, double(first), double(last + 1)));
    };

    // The loudest bucket per column. The curves rise with the value, so the
    // curve is applied once per column rather than once per bucket.
    const int firstColumn = std::max(0, int(std::floor(origin + step * double(first))));
    const int lastColumn = std::min(columns - 1, int(std::floor(origin + step * double(last))));
    // The index carries on from column to column, so a bucket is read at most once in this pass.
    // Buckets centred left of column 0 are skipped here.
    qsizetype i = firstBucketFrom(firstColumn);
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const qsizetype end = firstBucketFrom(c + 1);
        // No centre falls in this column; it stays 0 unless the second pass fills it.
        if (i >= end)
            continue;
        float loudest = 0;
        for (; i < end; ++i)
            loudest = std::max(loudest, raw(i));
        out[size_t(c)] = float(double(curve(loudest)) * scale);
    }

    // The outline between two bucket centres is a straight line: sample it at
    // each column's centre (this is what shows between sparse buckets).
    if (first == last)
        return;
    // Only columns whose own centre lies between the first and last bucket centres are sampled,
    // hence the half-column shift in the rounding.
    const double firstX = origin + step * double(first), lastX = origin + step * double(last);
    const int fromColumn = std::max(0, int(std::ceil(firstX - 0.5)));
    const int toColumn = std::min(columns - 1, int(std::floor(lastX - 0.5)));
    const double perStep = 1.0 / step;
    qsizetype curved = -1; // the pair of curved neighbours below is for bucket `curved`
    double a0 = 0, a1 = 0;
    for (int c = fromColumn; c <= toColumn; ++c) {
        const double xc = double(c) + 0.5;
        // xc lies at or right of the first centre, so the bucket position is
        // not negative and truncation is the floor.
        const double position = std::max(0.0, (xc - origin) * perStep);
        // Stopping at last - 1 keeps the right-hand neighbour j + 1 within the visible buckets.
        const qsizetype j = std::clamp(qsizetype(position), first, last - 1);
        if (j != curved) {
            // Moving on by one bucket reuses the right-hand value as the new left-hand one, which
            // saves a call to the curve.
            a0 = curved >= 0 && j == curved + 1 ? a1 : double(curve(raw(j)));
            a1 = double(curve(raw(j + 1)));
            curved = j;
        }
        const double t = std::clamp(position - double(j), 0.0, 1.0);
        // Taking the larger value keeps a peak found by the first pass.
        out[size_t(c)] = std::max(out[size_t(c)], float((a0 + (a1 - a0) * t) * scale));
    }
}

// Progress is a fraction of the whole axis. At progress 0.5, offset 0.25, zoom 2 and width 400 the
// result is 400 × 0.25 × 2 = 200; a playhead left of the window gives 0 and one at or past its
// right edge the full width.
double playedWidth(double progress, double offset, double zoom, double width)
{
    if (!(width > 0) || !std::isfinite(progress) || !std::isfinite(offset) || !(zoom >= 1))
        return 0;
    const double d = progress - offset;
    if (d <= 0)
        return 0;
    if (d >= 1 / zoom)
        return width;
    return width * d * zoom;
}

std::optional<double> cursorX(double axisTime, const Viewport &v)
{
    if (!(v.duration > 0) || !(v.width > 0) || !std::isfinite(axisTime) || !(v.zoom >= 1))
        return std::nullopt;
    const double span = v.duration / v.zoom;
    const double t = axisTime - v.duration * v.offset;
    // Both edges count as inside, so the cursor can stand at 0 and at the full width.
    if (t < 0 || t > span)
        return std::nullopt;
    return v.width * t / span;
}

QList<QRectF> regionBars(const QList<WaveformRegion> &regions, const Viewport &v)
{
    QList<QRectF> bars;
    if (regions.isEmpty() || !(v.duration > 0) || !(v.width > 0) || !(v.zoom >= 1))
        return bars;
    const double visibleEnd = v.offset + 1 / v.zoom;
    for (const WaveformRegion &r : regions) {
        if (!std::isfinite(r.start) || !std::isfinite(r.end))
            continue;
        // Times become fractions of the axis, cut to its ends. A region from 3 to 4 seconds of 8
        // becomes 0.375 to 0.5, which at offset 0.25, zoom 2 and width 400 draws from x = 100 to x
        // = 200.
        const double s = std::clamp(r.start / v.duration, 0.0, 1.0);
        const double e = std::clamp(r.end / v.duration, 0.0, 1.0);
        if (e < v.offset || s > visibleEnd)
            continue;
        const double x0 = std::max(0.0, (s - v.offset) * v.zoom * v.width);
        const double x1 = std::min(v.width, (e - v.offset) * v.zoom * v.width);
        // The minimum width of one point keeps very short regions visible.
        bars.append(QRectF(x0, 0, std::max(x1 - x0, 1.0), regionBarHeight));
    }
    return bars;
}

QString zoomBadgeText(double zoom)
{
    if (!(zoom > 1.01) || !std::isfinite(zoom))
        return {};
    return QString::number(zoom, 'f', 1) + QLatin1Char('x');
}

std::optional<double> initialZoom(double duration, double width)
{
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(width) || width <= 0)
        return std::nullopt;
    // 600 seconds over 800 points gives 22.5.
    const double z = std::clamp(duration / (width * (1.0 / 30.0)), 1.0, maxZoom);
    if (z > 1)
        return z;
    return std::nullopt;
}

std::optional<std::pair<double, double>> steppedZoom(double zoom, double factor, double progress, double duration)
{
    if (!(duration > 0) || !std::isfinite(factor) || factor <= 0 || !std::isfinite(zoom))
        return std::nullopt;
    const double z = std::clamp(factor * zoom, 1.0, maxZoom);
    // At either zoom limit a further step in the same direction ends here, so the caller gets no
    // change.
    if (z == zoom)
        return std::nullopt;
    if (z <= 1)
        return std::pair{z, 0.0};
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // Puts the playhead mid-window where the axis allows: at zoom 4, progress 0.5 gives offset
    // 0.375, while progress 0.05 is held at 0.
    return std::pair{z, std::clamp(p - 0.5 / z, 0.0, std::max(0.0, 1 - 1 / z))};
}

// Reverses cursorX and then adds the start time. An x outside the strip is not clamped and gives a
// time outside the window.
std::optional<double> timeAtX(double x, const Viewport &v, double samplesStartTime)
{
    if (!(v.duration > 0) || !(v.width > 0) || !std::isfinite(x) || !(v.zoom >= 1))
        return std::nullopt;
    return v.duration / v.zoom * (x / v.width) + v.offset * v.duration + samplesStartTime;
}

} // namespace WaveformGeometry
