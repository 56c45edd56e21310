/*
 * Fixes the exact text and numbers of the time helpers with tables of inputs and expected results.
 * The formatters round, clamp or saturate, so odd input such as NaN, infinity or a negative length
 * still gives text, while the parser refuses what does not fit its form. The remaining tests cover
 * decimal places, truncation, frame length and wall clock times. The tests share no state beyond
 * the constants and the small case type.
 */
#include "Foundation/TimeUtils.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The expected text is read as Latin-1, so the table with Chinese, Japanese, Korean and Russian
// units uses a case type of its own with a QString.
struct TextCase {
    double seconds;
    const char *expected;
};

} // namespace

TEST(TimeUtils, FormatTimeRoundsToHundredthsAndClampsNegatives)
{
    // Rounding comes before the split into fields, so a carry reaches the minutes: 59.999 is 6000
    // hundredths, hence 00:01:00.00, not 00:00:60.00. Hours are not wrapped at a day and may grow
    // past two digits, as 360000 s shows.
    const TextCase cases[] = {
        {3661.5, "01:01:01.50"}, {59.999, "00:01:00.00"}, {0.005, "00:00:00.01"}, {0.004, "00:00:00.00"},
        {360000, "100:00:00.00"}, {0, "00:00:00.00"},    {-3, "00:00:00.00"},    {-kInf, "00:00:00.00"},
        {kNaN, "00:00:00.00"},   {12.345, "00:00:12.35"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeUtils::formatTime(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
}

TEST(TimeUtils, FormatClockAndColonRoundToWholeSeconds)
{
    // 59.5 rounds to 60 and becomes a full minute, while 3599.4 rounds down to 3599 and stays
    // below the hour.
    const TextCase clock[] = {
        {59.5, "00:01:00"}, {3599.4, "00:59:59"}, {3661, "01:01:01"}, {-1, "00:00:00"}, {kNaN, "00:00:00"},
    };
    for (const auto &c : clock)
        EXPECT_EQ(TimeUtils::formatClock(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;

    // The leading field has no padding and hours appear only from 3600 s on: 307 is 5 * 60 + 7, so
    // 5:07, and 3723 gives 1:02:03.
    const TextCase colon[] = {
        {59.5, "1:00"}, {307, "5:07"}, {3599.4, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"},
        {-5, "0:00"},   {kNaN, "0:00"}, {0, "0:00"},
    };
    for (const auto &c : colon)
        EXPECT_EQ(TimeUtils::formatDurationColon(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
}

TEST(TimeUtils, RoundingFormattersGiveTextForInfinityAndHugeValues)
{
    // Beyond the 64-bit counters the counts saturate instead of overflowing.
    for (double huge : {kInf, 1e300, 9.3e16, 9.3e18, std::numeric_limits<double>::max()}) {
        // 9.3e16 s fits a 64-bit count of seconds but not one of hundredths, which ends near
        // 9.22e18; 9.3e18 is too large even in seconds.
        EXPECT_FALSE(TimeUtils::formatTime(huge).isEmpty());
        EXPECT_FALSE(TimeUtils::formatClock(huge).isEmpty());
        EXPECT_FALSE(TimeUtils::formatDurationColon(huge).isEmpty());
        EXPECT_FALSE(TimeUtils::formatDuration(huge).isEmpty());
        EXPECT_FALSE(TimeUtils::formatDurationCompact(huge, QLocale(QStringLiteral("en"))).isEmpty());
    }
    // The largest 64-bit count, 9223372036854775807, read as hundredths: the last 558.07 s after
    // the whole hours are 9 min 18.07 s.
    EXPECT_EQ(TimeUtils::formatTime(kInf), QStringLiteral("25620477880152:09:18.07"));
    // The same count read as whole seconds leaves 1807 s after the hours, which is 30 min and 7 s;
    // the seconds are dropped once hours are shown.
    EXPECT_EQ(TimeUtils::formatDuration(kInf), QStringLiteral("2562047788015215h30m"));
    // Just below the limit still formats exactly.
    EXPECT_EQ(TimeUtils::formatClock(3.6e15), QStringLiteral("1000000000000:00:00"));
}

TEST(TimeUtils, ParseTimeAcceptsOnlyTheFixedForm)
{
    struct Case {
        const char *text;
        std::optional<double> expected;
    };
    // Three fields are required, of one or two digits each, with an optional fraction of one or
    // two digits. Minutes and seconds must stay below 60 and are not carried over. The first row
    // is 3600 + 2 * 60 + 3.4 = 3723.4.
    const Case cases[] = {
        {" \t01:02:03.4 ", 3723.4},
        {"1:2:3", 3723},
        {"00:01:30.5", 90.5},
        {"1:2:3.45", 3723.45},
        {"99:59:59.99", 99 * 3600 + 59 * 60 + 59.99},
        {"00:00:00", 0},
        {"01:60:00", std::nullopt},
        {"01:00:60", std::nullopt},
        {"1:2:3.", std::nullopt},
        {"100:00:00", std::nullopt},
        {"01:30", std::nullopt},
        {"90", std::nullopt},
        {"", std::nullopt},
        {"1:2:3.456", std::nullopt},
        {"-1:02:03", std::nullopt},
        {"a1:02:03", std::nullopt},
        {"\n01:02:03", std::nullopt}, // line breaks are not trimmed
        {"01 :02:03", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto parsed = TimeUtils::parseTime(QString::fromLatin1(c.text));
        // Presence is asserted first, so the expected value is never read from an empty optional.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_DOUBLE_EQ(*parsed, *c.expected) << c.text;
        }
    }
}

TEST(TimeUtils, ParseTimeRefusesNonAsciiDigitsAndTrimsUnicodeSpaces)
{
    // Arabic-Indic digits are decimal digits but not ASCII.
    EXPECT_FALSE(TimeUtils::parseTime(QStringLiteral("\u0661:02:03")).has_value());
    EXPECT_FALSE(TimeUtils::parseTime(QStringLiteral("01:02:03.\u0665")).has_value());
    // Full-width digits likewise.
    EXPECT_FALSE(TimeUtils::parseTime(QStringLiteral("\uff10\uff11:02:03")).has_value());
    // A no-break space and an ideographic space lead, an em space follows; all are trimmed, unlike
    // the line break refused above.
    const auto withNoBreakSpaces = TimeUtils::parseTime(QStringLiteral("\u00a0\u300001:00:00\u2003"));
    ASSERT_TRUE(withNoBreakSpaces.has_value());
    EXPECT_DOUBLE_EQ(*withNoBreakSpaces, 3600);
}

TEST(TimeUtils, FormatDurationPicksUnitsByMagnitude)
{
    // Seconds keep one decimal until an hour is reached, then they disappear: 3659 s is 1h 0m 59s
    // and prints as 1h. A zero remainder is left out. Negative input keeps its sign here, unlike
    // in the clock formats. For 119.96 the remainder 59.96 would print as 60.0, so the result is
    // 2m.
    const TextCase cases[] = {
        {12.5, "12.5s"},  {0, "0.0s"},     {59.94, "59.9s"},   {60, "1m"},      {90.5, "1m30.5s"},
        {120, "2m"},      {3600, "1h"},    {3659, "1h"},       {3660, "1h1m"},  {7500, "2h5m"},
        {-5, "-5.0s"},    {kNaN, "0.0s"},  {119.5, "1m59.5s"},
        // A remainder that prints as 60.0 is carried into the minutes.
        {119.96, "2m"},   {3599.97, "1h"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeUtils::formatDuration(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
}

TEST(TimeUtils, FormatDurationCompactUsesNarrowUnitsOfTheLocale)
{
    struct Case {
        const char *locale;
        double seconds;
        QString expected;
    };
    // Seconds are rounded first, so 59.5 gives 1m and 0.4 gives 0s. Zero units are skipped even in
    // the middle, as in 1h 1s for 3601, but a total of zero still shows the seconds. Whether a
    // space parts the units depends on the locale.
    const Case cases[] = {
        {"en", 3723, QStringLiteral("1h 2m 3s")},
        {"en", 3600, QStringLiteral("1h")},
        {"en", 61, QStringLiteral("1m 1s")},
        {"en", 0, QStringLiteral("0s")},
        {"en", 0.4, QStringLiteral("0s")},
        {"en", 59.5, QStringLiteral("1m")},
        {"en", -10, QStringLiteral("0s")},
        {"en", kNaN, QStringLiteral("0s")},
        {"en", 3601, QStringLiteral("1h 1s")},
        {"zh-Hans", 3723, QStringLiteral("1小时2分钟3秒")},
        {"zh-Hans", 45, QStringLiteral("45秒")},
        {"ja", 3723, QStringLiteral("1時間2分3秒")},
        {"ja", 0, QStringLiteral("0秒")},
        {"ko", 3723, QStringLiteral("1시간 2분 3초")},
        {"ru", 3723, QStringLiteral("1 ч 2 мин 3 с")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeUtils::formatDurationCompact(c.seconds, QLocale(QString::fromLatin1(c.locale))), c.expected)
            << c.locale << " " << c.seconds;
}

TEST(TimeUtils, DecimalPlacesAndTruncationFollowTheShortestText)
{
    struct PlacesCase {
        double value;
        int places;
    };
    // A whole number counts as one place, as if written 2.0. Exponent forms follow their text, not
    // their value: 1e-05 has no point and gives 0, while 1.5e-05 has five characters after it. The
    // sum 0.1 + 0.2 is 0.30000000000000004, so 17.
    const PlacesCase places[] = {
        {2, 1}, {0.125, 3}, {1.25, 2}, {3.0, 1}, {1e-05, 0}, {1.5e-05, 5}, {0.0001, 4},
        {12.3456, 4}, {-1.5, 1}, {kNaN, 0}, {kInf, 0}, {1e16, 0}, {0.1 + 0.2, 17},
    };
    for (const auto &c : places)
        EXPECT_EQ(TimeUtils::getDecimalPlaces(c.value), c.places) << c.value;

    struct TruncCase {
        double value;
        int decimals;
        double expected;
    };
    // Digits are cut, not rounded, so 1.239 and -1.239 both move toward zero. A negative count
    // acts like 0. Values whose text has an exponent come back unchanged, whereas 0.0001 is cut to
    // 0.
    const TruncCase truncations[] = {
        {1.23456, 2, 1.23}, {1.239, 2, 1.23},   {2.0, 3, 2.0},       {12.3456, 1, 12.3},
        {1.5e-05, 2, 1.5e-05}, {1.5, 0, 1.0},   {-1.239, 2, -1.23},  {1e-05, 3, 1e-05},
        {0.0001, 2, 0.0},   {1.25, -4, 1.0},    {1.25, 2, 1.25},
    };
    for (const auto &c : truncations)
        EXPECT_DOUBLE_EQ(TimeUtils::truncateTime(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
    // NaN compares unequal to itself, so equality could not test this.
    EXPECT_TRUE(std::isnan(TimeUtils::truncateTime(kNaN, 2)));
    EXPECT_EQ(TimeUtils::truncateTime(kInf, 2), kInf);
}

TEST(TimeUtils, FrameDurationAndWallClockHelpers)
{
    EXPECT_DOUBLE_EQ(TimeUtils::calculateFrameDuration(25), 0.04);
    // Rates without a meaningful frame length give 0 instead of an infinite, negative or NaN
    // duration.
    EXPECT_EQ(TimeUtils::calculateFrameDuration(0), 0);
    EXPECT_EQ(TimeUtils::calculateFrameDuration(-30), 0);
    EXPECT_EQ(TimeUtils::calculateFrameDuration(kNaN), 0);

    const QDateTime local(QDate(2024, 5, 6), QTime(9, 30, 15), Qt::LocalTime);
    EXPECT_EQ(TimeUtils::formatTimeString(local), QStringLiteral("093015"));
    // The digits are those of the local wall clock whatever zone the date came in.
    EXPECT_EQ(TimeUtils::formatTimeString(local.toUTC()), QStringLiteral("093015"));
    // An invalid date still yields six digits.
    EXPECT_EQ(TimeUtils::formatTimeString(QDateTime()), QStringLiteral("000000"));

    const QDateTime later = TimeUtils::calculateActualTime(local, 90.5);
    EXPECT_EQ(local.msecsTo(later), 90500);
    // 09:30:15 plus 90.5 s is 09:31:45.5, and the half second is cut off.
    EXPECT_EQ(TimeUtils::formatTimeString(later), QStringLiteral("093145"));
    // An offset that is not finite leaves the start time as it was.
    EXPECT_EQ(TimeUtils::calculateActualTime(local, kNaN), local);
    EXPECT_EQ(TimeUtils::calculateActualTime(local, kInf), local);
    // Far out of range: no crash, whatever QDateTime makes of it.
    (void)TimeUtils::calculateActualTime(local, 1e300);
}
