/*
 * Turns a group letter or a custom hex text into a colour, and a colour back into text. A default
 * starts as a hue taken from the letter's place in the alphabet, is rounded to hex text and then
 * parsed again, so the default colour and its text agree exactly. Custom texts go through the same
 * parser and fall back to the default when they fail.
 */
#include "Models/Segment/SegmentGroupPalette.h"

#include "Models/Segment/SegmentGroupSetting.h"

#include <cmath>

namespace {

int letterIndex(const QString &letter)
{
    // Whole code points are compared, not UTF-16 units, so a character outside the basic plane is
    // judged as one. 65 is the code of "A".
    const QList<uint> scalars = letter.toUpper().toUcs4();
    if (scalars.isEmpty())
        return 0;
    const qint64 index = qint64(scalars.first()) - 65;
    return index >= 0 && index <= 25 ? int(index) : 0;
}

RgbColor hsvToRgb(double hue, double saturation, double value)
{
    // The integer part of hue * 6 picks one of six sectors and the fraction blends inside it. "N"
    // has index 13, so hue 0.5, sector 3 and fraction 0; in the dark appearance that gives
    // (0.2964, 0.78, 0.78), written "#4CC7C7".
    const double h6 = hue * 6;
    const int i = int(h6);
    const double f = h6 - i;
    const double p = value * (1 - saturation);
    const double q = value * (1 - saturation * f);
    const double t = value * (1 - saturation * (1 - f));
    switch (i % 6) {
    case 0: return {value, t, p};
    case 1: return {q, value, p};
    case 2: return {p, value, t};
    case 3: return {p, q, value};
    case 4: return {t, p, value};
    default: return {value, p, q};
    }
}

// Components must already lie within 0...1: the width of 2 only pads, so a larger value would
// yield a third digit.
QString hex(const RgbColor &c)
{
    // std::lround rounds halves away from zero.
    return QStringLiteral("#%1%2%3")
        .arg(std::lround(c.red * 255), 2, 16, QLatin1Char('0'))
        .arg(std::lround(c.green * 255), 2, 16, QLatin1Char('0'))
        .arg(std::lround(c.blue * 255), 2, 16, QLatin1Char('0'))
        .toUpper();
}

double linear(double c)
{
    // The sRGB transfer curve undone: luminance weights apply to linear light, not to stored
    // components.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

namespace SegmentGroupPalette {

QString defaultHex(const QString &letter, ColorAppearance appearance)
{
    // Dividing by 26 rather than 25 keeps "Z" below hue 1, which would be the same red as "A".
    const double hue = letterIndex(letter) / 26.0;
    const double value = appearance == ColorAppearance::dark ? 0.78 : 0.68;
    return hex(hsvToRgb(hue, 0.62, value));
}

RgbColor defaultColor(const QString &letter, ColorAppearance appearance)
{
    // The computed text always parses; grey is only a guard.
    return color(defaultHex(letter, appearance)).value_or(RgbColor{0.5, 0.5, 0.5});
}

std::optional<RgbColor> color(const QString &hexText)
{
    const std::optional<QString> normal = SegmentGroupSetting::normalizedHex(hexText);
    if (!normal)
        return std::nullopt;
    bool ok = false;
    // Only ASCII digits convert, so full-width digits that pass the
    // normalisation give no colour here.
    const uint value = normal->mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return RgbColor{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

RgbColor color(const QString &letter, const std::optional<QString> &customHex, ColorAppearance appearance)
{
    if (customHex) {
        if (auto custom = color(*customHex))
            return *custom;
    }
    return defaultColor(letter, appearance);
}

RgbColor contrastingTextColor(const RgbColor &background)
{
    // A colour outside the sRGB range, or with a component that is not a number, gets white text
    // without any luminance being computed.
    if (!hexString(background))
        return RgbColor{1, 1, 1};
    const double luminance =
        0.2126 * linear(background.red) + 0.7152 * linear(background.green) + 0.0722 * linear(background.blue);
    // Pure green has luminance 0.7152 and gets black text; pure red has 0.2126 and gets white.
    return luminance > 0.45 ? RgbColor{0, 0, 0} : RgbColor{1, 1, 1};
}

std::optional<QString> hexString(const RgbColor &c)
{
    for (double component : {c.red, c.green, c.blue}) {
        // Written as a negation so that NaN, for which both comparisons are false, is rejected
        // too.
        if (!(component >= 0 && component <= 1))
            return std::nullopt;
    }
    return hex(c);
}

} // namespace SegmentGroupPalette
