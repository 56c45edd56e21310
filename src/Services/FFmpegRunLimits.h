#pragma once

#include <chrono>

// Time limits of one ffmpeg run (FFmpegRunner, FFmpegRunSession); tests shorten them.
struct FFmpegRunLimits {
    // Silence (no output at all) after which the run is stopped as stalled.
    std::chrono::milliseconds stallLimit{60000};
    // Silence after which one warning is logged.
    std::chrono::milliseconds silenceWarning{20000};
    // How often silence is checked.
    std::chrono::milliseconds pollInterval{500};
    // Time between SIGTERM and SIGKILL.
    std::chrono::milliseconds terminateGrace{2000};
    // How long to wait for the exit after SIGKILL before giving up on it.
    std::chrono::milliseconds exitWait{3000};
};
