#pragma once

// Zoom and offset arithmetic of a zoomable horizontal time strip (the timeline
// and the waveform strip). Zoom is at least 1 (1 shows the whole axis); the
// offset is the axis position at the window's left edge, 0 to 1 - 1/zoom.
// Pure functions: no state, no allocation.
namespace TimelineViewport {

// Zoom at or below this counts as unzoomed.
constexpr double unzoomedLimit = 1.000000001;
// Offset and zoom changes at or below this are not applied.
constexpr double epsilon = 1e-9;

double clampRatio(double ratio);
double maxOffset(double zoom);
double clampOffset(double offset, double zoom);
double visibleFraction(double zoom);
double visibleDuration(double duration, double zoom);
double visibleStart(double duration, double offset);
double playheadInView(double progress, double offset, double zoom);
double anchor(double offset, double zoom, double pointerRatio);
double panned(double offset, double zoom, double visibleFraction);
double keeping(double progress, double ratio, double zoom);
double centered(double offset, double zoom, double ratio);
// Multiplies the zoom by `factor` keeping the axis position under the pointer
// in place; returns whether zoom or offset changed.
bool zoomed(double &zoom, double &offset, double factor, double pointerRatio, double maxZoom);

} // namespace TimelineViewport
