#pragma once

// A speech span drawn along the waveform strip's top edge, in seconds of the
// strip's own axis.
struct WaveformRegion {
    double start = 0;
    double end = 0;
    bool operator==(const WaveformRegion &) const = default;
};
