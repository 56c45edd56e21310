#pragma once

#include <cstdint>

// The four two-character segments of "hh:mm:ss.cc" and stepping one of them
// by ±1 with carry and borrow that reset the smaller segments.
namespace TimeCodeSegments {

constexpr int segmentStarts[4] = {0, 3, 6, 9};
constexpr std::int64_t maxTotalCentiseconds = 23LL * 360000 + 59 * 6000 + 59 * 100 + 99;

// Segment holding a character position (the highest whose start ≤ position), 0 when none.
int segmentAt(int position);
std::int64_t stepped(std::int64_t centiseconds, int segment, int delta);

} // namespace TimeCodeSegments
