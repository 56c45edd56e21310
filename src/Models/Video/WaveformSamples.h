#pragma once

#include <QList>

// The envelope the waveform strip draws: per-bucket peak and RMS of the
// absolute sample value, both scaled so the loudest peak is 1.
struct WaveformSamples {
    QList<float> samples;        // per-bucket peak, normalised
    QList<float> rms;            // per-bucket RMS, same scale and length
    double sampleRate = 0;       // Hz, of the cached audio as read
    double duration = 0;         // frames read / sampleRate
    double secondsPerBucket = 0; // duration / bucket count
    double startTime = 0;        // the source's audio start time, passed through

    bool operator==(const WaveformSamples &) const = default;
};
