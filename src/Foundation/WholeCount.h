#pragma once

#include <QtGlobal>

// A double as a whole count for formatting: NaN gives 0, and values beyond the
// 64-bit range saturate at its ends instead of overflowing.
namespace WholeCount {

// Rounded half away from zero.
qint64 rounded(double x);

// Cut toward zero.
qint64 truncated(double x);

} // namespace WholeCount
