#pragma once

#include <chrono>

// The continuous clock every follow and pan timestamp comes from; wall-clock
// changes never move it.
namespace MonotonicClock {

using Instant = std::chrono::steady_clock::time_point;

inline Instant now() { return std::chrono::steady_clock::now(); }

} // namespace MonotonicClock
