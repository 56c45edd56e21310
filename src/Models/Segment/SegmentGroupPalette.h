#pragma once

#include "Models/ColorAppearance.h"
#include "Models/RgbColor.h"

#include <QString>

#include <optional>

// Colours of the segment groups: a default per letter and appearance, custom
// "#RRGGBB" texts, and a readable text colour on a group colour.
namespace SegmentGroupPalette {

// The default "#RRGGBB" of a letter; anything that is not a letter "A" to "Z"
// (case-insensitive; only the first character counts) gets the colour of "A".
QString defaultHex(const QString &letter, ColorAppearance appearance);

// The colour of `defaultHex`.
RgbColor defaultColor(const QString &letter, ColorAppearance appearance);

// The colour of a "#RRGGBB" text (ASCII hexadecimal digits only), or none.
std::optional<RgbColor> color(const QString &hex);

// The custom colour when it parses, else the letter's default colour.
RgbColor color(const QString &letter, const std::optional<QString> &customHex, ColorAppearance appearance);

// Black or white, whichever reads better on `background`.
RgbColor contrastingTextColor(const RgbColor &background);

// "#RRGGBB" of a colour; none when a component lies outside 0...1 or is not a
// number (the colour cannot be expressed in sRGB).
std::optional<QString> hexString(const RgbColor &color);

} // namespace SegmentGroupPalette
