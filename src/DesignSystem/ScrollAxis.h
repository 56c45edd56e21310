#pragma once

// Which way a scroll delta mainly goes.
namespace ScrollAxis {

enum class Dominant { horizontal, vertical, none };

// The factor every caller uses.
constexpr double kHysteresis = 1.25;

// Non-finite or zero deltas: none; one axis larger by more than the factor
// wins; otherwise the larger one, ties horizontal.
Dominant dominant(double dx, double dy, double hysteresis);

} // namespace ScrollAxis
