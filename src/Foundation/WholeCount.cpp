#include "Foundation/WholeCount.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kTwoPow63 = 9223372036854775808.0;

template <typename Whole>
qint64 saturated(double x, Whole whole)
{
    if (std::isnan(x))
        return 0;
    if (x >= kTwoPow63)
        return std::numeric_limits<qint64>::max();
    if (x < -kTwoPow63)
        return std::numeric_limits<qint64>::min();
    return whole(x);
}

} // namespace

namespace WholeCount {

qint64 rounded(double x)
{
    return saturated(x, [](double v) { return qint64(std::llround(v)); });
}

qint64 truncated(double x)
{
    return saturated(x, [](double v) { return static_cast<qint64>(v); });
}

} // namespace WholeCount
