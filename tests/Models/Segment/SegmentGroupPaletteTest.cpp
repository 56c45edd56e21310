/*
 * Checks the colours of segment groups: the default for each letter in light and dark appearance,
 * conversion between hex text and RGB components from 0 to 1, and the choice of black or white
 * text on top. Text that cannot be parsed and components out of range give an empty result, while
 * the lookup by letter always has a default to fall back on.
 */
#include "Models/Segment/SegmentGroupPalette.h"
#include "Models/Segment/SegmentGroupSetting.h"

#include <gtest/gtest.h>

using namespace SegmentGroupPalette;

TEST(SegmentGroupPalette, DefaultColoursOfTheCheckTable)
{
    // In these samples the largest component is AD in light and C7 in dark, the smallest 42 and
    // 4C; only the middle one moves from letter to letter.
    const std::vector<std::tuple<const char *, const char *, const char *>> table{
        {"A", "#AD4242", "#C74C4C"}, {"B", "#AD5B42", "#C7684C"}, {"E", "#ADA542", "#C7BD4C"},
        {"J", "#42AD4A", "#4CC755"}, {"N", "#42ADAD", "#4CC7C7"}, {"S", "#5242AD", "#5F4CC7"},
        {"Z", "#AD425B", "#C74C68"},
    };
    for (const auto &[letter, light, dark] : table) {
        EXPECT_EQ(defaultHex(QString::fromLatin1(letter), ColorAppearance::light), QString::fromLatin1(light)) << letter;
        EXPECT_EQ(defaultHex(QString::fromLatin1(letter), ColorAppearance::dark), QString::fromLatin1(dark)) << letter;
    }
    const QString a = defaultHex(QStringLiteral("A"), ColorAppearance::light);
    // Anything other than one letter from A to Z takes the colour of A instead of failing.
    for (const char *other : {"a", "", "1", "AB", "é"})
        EXPECT_EQ(defaultHex(QString::fromUtf8(other), ColorAppearance::light), a) << other;
}

TEST(SegmentGroupPalette, ParsingAndWritingColours)
{
    const auto red = color(QStringLiteral("#FF0000"));
    ASSERT_TRUE(red);
    EXPECT_EQ(*red, (RgbColor{1, 0, 0}));
    EXPECT_FALSE(color(QStringLiteral("#GGGGGG")));
    EXPECT_FALSE(color(QStringLiteral("12345")));
    // Full-width digits pass the text check but give no colour.
    EXPECT_FALSE(color(QString::fromUtf8("#１２３４５６")));
    EXPECT_EQ(hexString(color(QStringLiteral("#12ab9F")).value()), QStringLiteral("#12AB9F"));
    // 0.5 × 255 is 127.5, which rounds up to 128, or 80 in hex.
    EXPECT_EQ(hexString(RgbColor{1, 0.5, 0}), QStringLiteral("#FF8000"));
    // Components outside 0 to 1 are refused, not clamped, and so is NaN.
    EXPECT_FALSE(hexString(RgbColor{1.2, 0, 0}));
    EXPECT_FALSE(hexString(RgbColor{std::nan(""), 0, 0}));

    // A custom colour that does not parse falls back to the letter's default.
    EXPECT_EQ(hexString(SegmentGroupPalette::color(QStringLiteral("C"), QStringLiteral("#GGGGGG"), ColorAppearance::light)),
              QStringLiteral("#AD7442"));
    // A custom colour that parses wins over the letter's default, even without the leading "#".
    EXPECT_EQ(hexString(SegmentGroupPalette::color(QStringLiteral("C"), QStringLiteral("00ff00"), ColorAppearance::dark)),
              QStringLiteral("#00FF00"));
    EXPECT_EQ(hexString(defaultColor(QStringLiteral("N"), ColorAppearance::dark)), QStringLiteral("#4CC7C7"));
}

TEST(SegmentGroupPalette, ReadableTextColour)
{
    const RgbColor black{0, 0, 0};
    const RgbColor white{1, 1, 1};
    EXPECT_EQ(contrastingTextColor(white), black);
    EXPECT_EQ(contrastingTextColor(black), white);
    EXPECT_EQ(contrastingTextColor(RgbColor{2, 0, 0}), white);

    // These letters have dark-appearance defaults bright enough to need black text. In light
    // appearance every default takes white.
    const QString darkOnes = QStringLiteral("EFGHMN");
    for (const QString &letter : SegmentGroupSetting::letters()) {
        EXPECT_EQ(contrastingTextColor(defaultColor(letter, ColorAppearance::light)), white) << letter.toStdString();
        const RgbColor expected = darkOnes.contains(letter) ? black : white;
        EXPECT_EQ(contrastingTextColor(defaultColor(letter, ColorAppearance::dark)), expected) << letter.toStdString();
    }
}
