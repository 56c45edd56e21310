#pragma once

#include <QFont>

// The five text styles and the two font variants. Sizes are in pixels (one
// point of the design is one logical pixel): title 13 semibold, body 13,
// label 12, caption 11, micro 10.
namespace Typography {

QFont title();
QFont body();
QFont label();
QFont caption();
QFont micro();

// The system font at `pixelSize` (fractions allowed) and `weight`.
QFont system(double pixelSize, QFont::Weight weight = QFont::Normal);

// The font with digits of one width, so changing numbers do not jitter: the
// "tnum" feature where Qt supports it, else the font itself when its digits
// already share a width, else the monospaced font at the same size and weight.
QFont numeric(const QFont &font);
// A monospaced font at the size and weight of `font`: the system's fixed font
// when its glyphs really share one advance, else a common monospaced family
// whose glyphs do.
QFont monospaced(const QFont &font);

// Whether the printable ASCII glyphs of `font` share one advance width.
bool isMonospaced(const QFont &font);

// Whether the ten ASCII digits of `font` share one advance width.
bool hasUniformDigits(const QFont &font);

} // namespace Typography
