#pragma once

#include "Models/Video/WaveformRegion.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// The waveform strip's drawing arithmetic, in top-left-origin coordinates
// (y grows downward): the mirrored envelope outline, the played width, the
// cursor, the speech bars and the zoom badge; plus its zoom rules.
namespace WaveformGeometry {

constexpr double maxZoom = 50;
constexpr double wheelZoomFactor = 1.15;
constexpr double amplitudeShare = 0.92;
constexpr double regionBarHeight = 4;

struct Viewport {
    double duration = 0; // axis length in seconds
    double zoom = 1;
    double offset = 0;
    double width = 0;
    double height = 0;
};

// Closed outline symmetric about the centre line; empty when nothing to draw.
// `curve` maps a value before scaling (identity for peaks, v^0.75 for RMS).
QList<QPointF> envelope(const QList<float> &values, const Viewport &v, float (*curve)(float));
// The same outline sampled once per pixel column, as the half height of the
// shape above the centre line (points) in each of `columns` equal columns
// across the width: the loudest bucket whose centre falls in a column, or
// the outline's straight line through the column's centre where it is
// louder (between sparse buckets). Columns outside the outline get 0. The
// cost follows the visible buckets plus the columns; `out` is reused.
// `curve` must rise with the value (both curves do).
void columnAmplitudes(const QList<float> &values, const Viewport &v, float (*curve)(float), int columns,
                      std::vector<float> &out);
float identityCurve(float v);
float rmsCurve(float v);
// RMS is drawn only when it matches the peaks one for one.
bool drawsRms(const QList<float> &peaks, const QList<float> &rms);

double playedWidth(double progress, double offset, double zoom, double width);
// Cursor x, none when the playhead (seconds on the axis) lies outside the window.
std::optional<double> cursorX(double axisTime, const Viewport &v);
QList<QRectF> regionBars(const QList<WaveformRegion> &regions, const Viewport &v);
// "2.5x" above zoom 1.01, else empty.
QString zoomBadgeText(double zoom);

// Opening zoom of about 30 points per second: 30 × duration / width, 1…50; none when 1 or bad input.
std::optional<double> initialZoom(double duration, double width);
// Zoom and offset after a step centred on the playhead; none when the zoom stays.
std::optional<std::pair<double, double>> steppedZoom(double zoom, double factor, double progress,
                                                     double duration);
// Video time under x: axis time plus the samples' start.
std::optional<double> timeAtX(double x, const Viewport &v, double samplesStartTime);

} // namespace WaveformGeometry
