#pragma once

#include <functional>
#include <mutex>

// Turns the byte progress of an audio upload into whole percents that only
// grow, so a second upload after a renewal shows nothing until it passes the
// first. `forward` may be called from any thread; `emit` is never called with
// the lock held.
class CloudUploadProgressBridge
{
public:
    void forward(double fraction, const std::function<void(int)> &emit);

    // The whole percent of a fraction: 0 at or below 0, halves away from zero, at most 100.
    static int percentOf(double fraction);

private:
    std::mutex m_lock;
    int m_lastPercent = -1;
};
