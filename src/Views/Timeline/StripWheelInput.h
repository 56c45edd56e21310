#pragma once

#include "Models/Video/StripViewport.h"

class QWheelEvent;

// Reads a scroll event over a zoomable strip (the timeline bar, the waveform
// strip) into the strip's terms: trackpad pixel deltas when the event has
// them, else wheel angle deltas in degrees; Ctrl for zooming; the delta along
// the dominant axis for panning (every strip uses the same hysteresis).
namespace StripWheelInput {

StripViewport::WheelInput read(const QWheelEvent &event, double width);

} // namespace StripWheelInput
