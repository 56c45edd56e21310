#pragma once

// An opaque sRGB colour with components from 0 to 1. The core library has no
// GUI colour type; views turn it into theirs.
struct RgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const RgbColor &, const RgbColor &) = default;
};
