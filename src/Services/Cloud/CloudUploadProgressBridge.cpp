/*
 * Passes an upload's fraction on as a percent only when it exceeds the last one passed.
 */
#include "Services/Cloud/CloudUploadProgressBridge.h"

#include <algorithm>
#include <cmath>

int CloudUploadProgressBridge::percentOf(double fraction)
{
    // Written as a negation so that NaN also gives 0.
    if (!(fraction > 0))
        return 0;
    return int(std::round(std::min(fraction, 1.0) * 100.0));
}

void CloudUploadProgressBridge::forward(double fraction, const std::function<void(int)> &emit)
{
    const int percent = percentOf(fraction);
    {
        const std::lock_guard guard(m_lock);
        if (m_lastPercent >= percent)
            return;
        m_lastPercent = percent;
    }
    emit(percent);
}
