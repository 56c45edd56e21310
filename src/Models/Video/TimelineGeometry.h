#pragma once

#include <optional>

// The timeline bar's numbers that do not belong to the viewport itself:
// initial and stepped zoom, the time under the pointer, frame snapping and
// the hover card's placement.
namespace TimelineGeometry {

constexpr double maxZoom = 20;
constexpr double stepInFactor = 1.5;
constexpr double stepOutFactor = 2.0 / 3.0;
constexpr double previewHeight = 150;
constexpr double previewTopOffset = 178;

// Zoom at which one second takes 10 points: duration / (width × 0.1), 1…20.
// None when nothing should change (zoom would be 1, or bad input).
std::optional<double> initialZoom(double duration, double width);
// Zoom after a step, or none when the step changes nothing.
std::optional<double> steppedZoom(double zoom, double factor, double duration);
// Playhead place in the window, 0…1.
double playheadProgress(double currentTime, double visibleStart, double visibleDuration);
// Time under x, none for a bar without width or window.
std::optional<double> hoverTime(double x, double width, double visibleStart, double visibleDuration,
                                double duration);
// Time a drag at x seeks to: snapped to whole frames when the frame rate is known.
std::optional<double> dragSeekTime(double x, double width, double visibleStart, double visibleDuration,
                                   double duration, std::optional<double> frameRate);
// Display aspect ratio of a video, the rotations taken into account; 16/9 without size.
double displayAspectRatio(int width, int height, int fileRotation, int playerRotation);
double previewCardWidth(double aspect);
double previewCardCenterX(double anchorX, double barWidth, double cardWidth);

} // namespace TimelineGeometry
