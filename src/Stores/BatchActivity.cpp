/*
 * Turns a progress fraction into a whole percentage: 0.456 reads "46%", non-finite values "0%".
 */
#include "Stores/BatchActivity.h"

#include <algorithm>
#include <cmath>

QString BatchActivity::percentText(double progress)
{
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    return QString::number(std::lround(clamped * 100)) + QLatin1Char('%');
}
