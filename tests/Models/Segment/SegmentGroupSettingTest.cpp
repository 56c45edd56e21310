/*
 * Checks the rules for one group setting (a letter with an optional colour and name) and for the
 * whole list. Constructing, normalizing and reading JSON differ in strictness: the constructor
 * upper-cases the letter, normalizing a list repairs or drops what is invalid and fills in missing
 * letters, and reading JSON keeps the values unchanged. Data that was read therefore has to be
 * normalized before code can rely on 26 entries in order.
 */
#include "Models/Segment/SegmentGroupSetting.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

TEST(SegmentGroupSetting, ValidLetters)
{
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {QStringLiteral("a"), true},  {QStringLiteral("Q"), true},  {QStringLiteral("Z"), true},
        {std::nullopt, false},        {QString(), false},           {QStringLiteral("AB"), false},
        {QStringLiteral("1"), false}, {QStringLiteral("#"), false}, {QString::fromUtf8("é"), false},
        {QString::fromUtf8("Ａ"), false},       // full-width A is not in A-Z
        {QString::fromUtf8("A\u0301"), true},  // one grapheme whose first scalar is A
    };
    for (const auto &[letter, valid] : cases)
        EXPECT_EQ(SegmentGroupSetting::isValidLetter(letter), valid) << letter.value_or("none").toStdString();
}

TEST(SegmentGroupSetting, NormalizedHex)
{
    // Surrounding white space is trimmed, a missing "#" is added and letters are upper-cased.
    // Exactly six digits must remain, so the forms with five or eight digits give nothing.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("#a1b2c3 "), QStringLiteral("#A1B2C3")},
        {QStringLiteral("A1B2C3"), QStringLiteral("#A1B2C3")},
        {QStringLiteral("\n #00ff00\t"), QStringLiteral("#00FF00")},
        {QStringLiteral("#12345"), std::nullopt},
        {QStringLiteral("##123456"), std::nullopt},
        {QStringLiteral("#11223344"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("#GGGGGG"), std::nullopt},
        {QString::fromUtf8("#١٢٣٤٥٦"), std::nullopt}, // other scripts' digits are not hexadecimal
        {QString::fromUtf8("＃１２３４５６"), std::nullopt}, // a full-width number sign is not "#"
        {QString::fromUtf8("#１２ａｂ５６"), QString::fromUtf8("#１２ＡＢ５６")},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(SegmentGroupSetting::normalizedHex(text), expected) << text.toStdString();
}

TEST(SegmentGroupSetting, NormalizedListHasOneEntryPerLetter)
{
    EXPECT_EQ(SegmentGroupSetting::normalized({}), SegmentGroupSetting::defaults());
    EXPECT_EQ(SegmentGroupSetting::defaults().size(), 26);

    // Set field by field, because the constructor would already turn the letter into "B".
    SegmentGroupSetting lowerB;
    lowerB.letter = QStringLiteral("b");
    lowerB.colorHex = QStringLiteral("00ff00");
    SegmentGroupSetting upperB(QStringLiteral("B"), QStringLiteral("#FF0000"));
    SegmentGroupSetting empty;
    SegmentGroupSetting two(QStringLiteral("AB"));
    SegmentGroupSetting digit(QStringLiteral("1"));
    // Neither the colour nor the blank name is usable, but the letter is, so this entry ends up
    // equal to a plain "C".
    SegmentGroupSetting c(QStringLiteral("c"), QStringLiteral("zzzzzz"), QStringLiteral("   "));
    SegmentGroupSetting d(QStringLiteral("D"), std::nullopt, QStringLiteral("  Clips\n"));

    // Both lowerB and upperB stand for B. The first one in the list wins, so B gets #00FF00 and
    // the red is dropped. The entries with no letter, two letters or a digit vanish.
    const QList<SegmentGroupSetting> out = SegmentGroupSetting::normalized({lowerB, upperB, empty, two, digit, c, d});
    ASSERT_EQ(out.size(), 26);
    EXPECT_EQ(out[0], SegmentGroupSetting(QStringLiteral("A")));
    EXPECT_EQ(out[1], SegmentGroupSetting(QStringLiteral("B"), QStringLiteral("#00FF00")));
    EXPECT_EQ(out[2], SegmentGroupSetting(QStringLiteral("C")));
    EXPECT_EQ(out[3], SegmentGroupSetting(QStringLiteral("D"), std::nullopt, QStringLiteral("Clips")));
    // An entry's position gives its letter, whatever order the input had.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(out[i].letter, SegmentGroupSetting::letters()[i]);
}

TEST(SegmentGroupSetting, JsonTakesValuesAsTheyStand)
{
    const auto s = nlohmann::json::parse(R"({"letter":"b","colorHex":"zz"})").get<SegmentGroupSetting>();
    EXPECT_EQ(s.letter, QStringLiteral("b"));
    EXPECT_EQ(s.colorHex, QStringLiteral("zz"));
    // The letter is the one required field; a colour alone is refused.
    EXPECT_THROW(nlohmann::json::parse(R"({"colorHex":"#000000"})").get<SegmentGroupSetting>(), nlohmann::json::exception);
    // The upper-case A comes from the constructor, not from writing. Unset colour and name are
    // left out.
    EXPECT_EQ(nlohmann::json(SegmentGroupSetting(QStringLiteral("a"))).dump(), R"({"letter":"A"})");
}
