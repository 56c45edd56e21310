/*
 * Turns peak or RMS values, regions and times into points, bars and x positions for a waveform
 * view, and x positions back into times. The viewport's offset is a fraction of the duration and
 * its zoom divides the duration into the visible span, so drawing and hit-testing rest on one
 * mapping: x = (time - offset * duration) / (duration / zoom) * width. displayEnvelope is the
 * entry for dense data and hands over to envelope when the visible values fit the pixel columns.
 * The functions keep no state between calls and answer unusable input with an empty or zero
 * result.
 */
#include "Models/WaveformGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace WaveformGeometry {

float identityCurve(float v) { return v; }
// NaN fails the comparison too, so it gives 0 as zero and negative values do.
float rmsCurve(float v) { return v > 0 ? std::pow(v, float(rmsExponent)) : 0.0f; }

// Equal sizes give both lists the same bucket length under one viewport, so their points line up.
bool drawsRms(const QList<float> &peaks, const QList<float> &rms)
{
    return !rms.isEmpty() && rms.size() == peaks.size();
}

QList<QPointF> envelope(const QList<float> &values, const Viewport &v, float (*curve)(float))
{
    QList<QPointF> path;
    const qsizetype n = values.size();
    // Comparisons are written as !(x > 0) so that NaN is refused along with zero and negative
    // numbers.
    if (n == 0 || !(v.duration > 0) || !(v.width > 0) || !std::isfinite(v.duration) || !std::isfinite(v.zoom)
        || !std::isfinite(v.offset) || v.zoom <= 0)
        return path;
    // Each value stands for an equal slice of time: 100 values over 50 seconds make buckets of 0.5
    // seconds.
    const double bucket = v.duration / double(n);
    const double startTime = v.offset * v.duration;
    const double endTime = startTime + v.duration / v.zoom;
    const double span = endTime - startTime;
    if (!(span > 0))
        return path;
    const double firstRaw = std::trunc(startTime / bucket);
    // Tested while still a double: a view that starts at or past the end (offset 1 gives bucket n)
    // has nothing to draw and must not become an index.
    if (!(firstRaw < double(n)))
        return path;
    const qsizetype first = qsizetype(std::max(0.0, firstRaw));
    // A view that reaches the end gives bucket n, one past the last value, hence the limit of n -
    // 1.
    const qsizetype last = std::min<qsizetype>(n - 1, qsizetype(std::max(0.0, std::trunc(endTime / bucket))));
    if (last < first)
        return path;
    const double mid = v.height * 0.5;
    const qsizetype count = last - first + 1;
    path.reserve(count * 2 + 4);
    QList<double> xs(count), as(count);
    for (qsizetype i = first; i <= last; ++i) {
        float value = values[i];
        // std::clamp lets NaN through, so values that are not finite are flattened to silence
        // first.
        if (!std::isfinite(value))
            value = 0;
        const double a = double(curve(std::clamp(value, 0.0f, 1.0f))) * mid * amplitudeShare;
        // The point sits at the centre of its bucket: with 4 values over 4 seconds, zoom 1 and
        // width 400, value 1 lies at 1.5 / 4 * 400 = 150.
        xs[i - first] = ((double(i) + 0.5) * bucket - startTime) / span * v.width;
        as[i - first] = a;
    }
    // One closed outline: along the middle line to the first value, the upper edge left to right,
    // the middle line to the right border, then the lower edge back from right to left.
    path.append(QPointF(0, mid));
    // In a scrolled view the first bucket's centre can lie left of 0, where this extra point would
    // make the line run backwards.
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

QList<QPointF> displayEnvelope(const QList<float> &values, const Viewport &v, float (*curve)(float))
{
    const qsizetype n = values.size();
    if (n == 0 || !(v.duration > 0) || !(v.width > 0) || !std::isfinite(v.duration) || !std::isfinite(v.zoom)
        || !std::isfinite(v.offset) || v.zoom <= 0)
        return {};
    const double bucket = v.duration / double(n);
    const double startTime = v.offset * v.duration;
    const double span = v.duration / v.zoom;
    const double firstRaw = std::trunc(startTime / bucket);
    if (!(span > 0) || !(firstRaw < double(n)))
        return {};
    const qsizetype first = qsizetype(std::max(0.0, firstRaw));
    const qsizetype last =
        std::min<qsizetype>(n - 1, qsizetype(std::max(0.0, std::trunc((startTime + span) / bucket))));
    // At most one value per pixel column needs no merging, for example 500 visible values on 800
    // pixels.
    if (last - first + 1 <= qsizetype(std::ceil(v.width)))
        return envelope(values, v, curve);
    const double mid = v.height * 0.5;
    QList<QPointF> tops;
    tops.reserve(qsizetype(v.width) + 2);
    // NaN differs from every column number; the count check below keeps the first value from
    // closing an empty column.
    double column = std::numeric_limits<double>::quiet_NaN();
    double sumX = 0, amplitude = 0;
    int count = 0;
    for (qsizetype i = first; i <= last; ++i) {
        float value = values[i];
        if (!std::isfinite(value))
            value = 0;
        const double a = double(curve(std::clamp(value, 0.0f, 1.0f))) * mid * amplitudeShare;
        const double x = ((double(i) + 0.5) * bucket - startTime) / span * v.width;
        const double c = std::floor(x);
        // A new column closes the previous one as a single point at the mean x and the largest
        // amplitude, so a short peak survives: x 10.2, 10.5 and 10.8 with amplitudes 3, 9 and 4
        // become x 10.5 with amplitude 9.
        if (count > 0 && c != column) {
            tops.append(QPointF(sumX / count, mid - amplitude));
            count = 0;
            sumX = 0;
            amplitude = 0;
        }
        column = c;
        sumX += x;
        amplitude = std::max(amplitude, a);
        ++count;
    }
    // The loop closes a column only when the next one begins, so the last is added here; front()
    // and back() below rely on tops not being empty.
    if (count > 0)
        tops.append(QPointF(sumX / count, mid - amplitude));
    QList<QPointF> path;
    path.reserve(tops.size() * 2 + 4);
    path.append(QPointF(0, mid));
    if (tops.front().x() > 0)
        path.append(QPointF(tops.front().x(), mid));
    path.append(tops);
    path.append(QPointF(tops.back().x(), mid));
    if (v.width > tops.back().x())
        path.append(QPointF(v.width, mid));
    // Mirrors the upper edge about the middle line: with mid 50, a top at y 20 gives a bottom at y
    // 80.
    for (qsizetype k = tops.size() - 1; k >= 0; --k)
        path.append(QPointF(tops[k].x(), 2 * mid - tops[k].y()));
    return path;
}

double playedWidth(double progress, double offset, double zoom, double width)
{
    if (!(width > 0) || !std::isfinite(progress) || !std::isfinite(offset) || !(zoom >= 1))
        return 0;
    // Progress and offset are fractions of the duration, and 1 / zoom is the visible fraction.
    // With progress 0.6, offset 0.5, zoom 4 and width 800, d is 0.1 and the played part is 320
    // pixels wide.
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
    // Both borders count as visible, so a returned x runs from 0 to the width.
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
        // A NaN bound would pass through the clamps and comparisons below, so such a region is
        // skipped.
        if (!std::isfinite(r.start) || !std::isfinite(r.end))
            continue;
        const double s = std::clamp(r.start / v.duration, 0.0, 1.0);
        const double e = std::clamp(r.end / v.duration, 0.0, 1.0);
        if (e < v.offset || s > visibleEnd)
            continue;
        const double x0 = std::max(0.0, (s - v.offset) * v.zoom * v.width);
        const double x1 = std::min(v.width, (e - v.offset) * v.zoom * v.width);
        // At least one pixel wide, so a very short region stays visible: 0.5 of 1000 seconds on
        // 800 pixels would be only 0.4.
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
    // Aims at 30 pixels per second: a width of 900 shows 30 seconds, so a duration of 120 seconds
    // asks for zoom 4, within maxZoom.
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
    // The clamp left the zoom where it was, as when zooming out at 1, so there is no step to
    // report.
    if (z == zoom)
        return std::nullopt;
    if (z <= 1)
        return std::pair{z, 0.0};
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // Centres the view on the progress, then keeps it inside the duration: zoom 4 and progress 0.6
    // give offset 0.6 - 0.125 = 0.475, within 0 to 0.75.
    return std::pair{z, std::clamp(p - 0.5 / z, 0.0, std::max(0.0, 1 - 1 / z))};
}

std::optional<double> timeAtX(double x, const Viewport &v, double samplesStartTime)
{
    if (!(v.duration > 0) || !(v.width > 0) || !std::isfinite(x) || !(v.zoom >= 1))
        return std::nullopt;
    // The inverse of cursorX plus the samples' start time. x is not limited to the width, so a
    // position outside the view gives a time outside it.
    return v.duration / v.zoom * (x / v.width) + v.offset * v.duration + samplesStartTime;
}

} // namespace WaveformGeometry
