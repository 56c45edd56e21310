/*
 * Tables of inputs and exact texts fix how durations, sizes, frame rates and percentages are
 * formatted or parsed. The first three formats are the same in all locales, whereas the receipt
 * size and the percentage take a QLocale and follow its separators, unit names and sign placement.
 * Extremes and non-finite numbers are included because converting them carelessly to integers
 * would overflow.
 */
#include "Foundation/FormatUtils.h"

#include <gtest/gtest.h>

#include <cmath>

#include <limits>
#include <optional>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(FormatUtils, DurationTruncatesAndKeepsSign)
{
    struct Case {
        double seconds;
        const char *expected;
    };
    // Seconds are cut toward zero and then split, with the sign left on each part: -61 is 0 hours,
    // -1 minute and -1 second. Infinity and 1e300 are held at the qint64 limit, where
    // 9223372036854775807 s is 2562047788015215 h and 1807 s, hence 30:07. The lower limit is one
    // second further from zero, hence -30:-8, and NaN counts as zero.
    const Case cases[] = {
        {3725.9, "1:02:05"}, {59.99, "0:00:59"}, {0, "0:00:00"},       {86400, "24:00:00"},
        {359999.5, "99:59:59"}, {-61, "0:-1:-1"}, {-0.5, "0:00:00"},  {kNaN, "0:00:00"},
        {kInf, "2562047788015215:30:07"},         {-kInf, "-2562047788015215:-30:-8"},
        {1e300, "2562047788015215:30:07"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatUtils::duration(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
}

TEST(FormatUtils, FileSizeUsesBinaryUnitsWithTwoDecimals)
{
    struct Case {
        qint64 bytes;
        const char *expected;
    };
    // The unit is chosen before rounding, so 1048575 bytes stay in KiB and print as 1024.00KiB.
    // GiB is the largest unit, which makes 5 TiB read 5120.00GiB. Negative sizes are printed as
    // plain bytes, down to the smallest qint64.
    const Case cases[] = {
        {0, "0B"},
        {512, "512B"},
        {1023, "1023B"},
        {-5, "-5B"},
        {1024, "1.00KiB"},
        {1536, "1.50KiB"},
        {1048575, "1024.00KiB"},
        {1048576, "1.00MiB"},
        {1073741823, "1024.00MiB"},
        {1073741824, "1.00GiB"},
        {1610612736, "1.50GiB"},
        {5LL * 1024 * 1024 * 1024 * 1024, "5120.00GiB"},
        {std::numeric_limits<qint64>::max(), "8589934592.00GiB"},
        {std::numeric_limits<qint64>::min(), "-9223372036854775808B"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatUtils::fileSize(c.bytes), QString::fromLatin1(c.expected)) << c.bytes;
}

TEST(FormatUtils, FrameRateNeedsTwoNumbersAndAPositiveDenominator)
{
    struct Case {
        const char *text;
        std::optional<double> expected;
    };
    // Empty pieces around the slash do not count: "30000/1001/" still has two numbers, but "/1001"
    // and "30000/" have one. Numbers are read strictly, so a stray space or a decimal comma
    // refuses the text.
    const Case cases[] = {
        {"30000/1001", 30000.0 / 1001.0},
        {"24000/1001", 24000.0 / 1001.0},
        {"25/1", 25},
        {"0/1", 0},
        {"30000/1001/", 30000.0 / 1001.0},
        {"2.5e1/1", 25},
        {"0/0", std::nullopt},
        {"25", std::nullopt},
        {"/1001", std::nullopt},
        {"30000/", std::nullopt},
        {"30/1/2", std::nullopt},
        {"30/-1", std::nullopt},
        {"30/nan", std::nullopt},
        {"abc/1", std::nullopt},
        {"25 /1", std::nullopt},
        {"25,5/1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto rate = FormatUtils::frameRate(QString::fromLatin1(c.text));
        // Asserts, because the comparison below dereferences both optionals.
        ASSERT_EQ(rate.has_value(), c.expected.has_value()) << c.text;
        if (rate) {
            EXPECT_DOUBLE_EQ(*rate, *c.expected) << c.text;
        }
    }
}

TEST(FormatUtils, ReceiptFileSizeFollowsTheLocale)
{
    struct Case {
        const char *locale;
        qint64 bytes;
        QString expected;
    };
    // Units here step by 1000, unlike fileSize. A non-zero size below 1 kB shows as 1 kB, and
    // 999999 rounds up to 1 MB rather than 1000 kB. GB is the last unit, so 5000000000000 bytes
    // become 5,000 GB.
    const Case cases[] = {
        {"en", 0, QStringLiteral("0 kB")},
        {"en", 300, QStringLiteral("1 kB")},
        {"en", 12345, QStringLiteral("12 kB")},
        {"en", 999999, QStringLiteral("1 MB")},
        {"en", 1000000, QStringLiteral("1 MB")},
        {"en", 1500000, QStringLiteral("1.5 MB")},
        {"en", 2340000000, QStringLiteral("2.34 GB")},
        {"en", 5000000000000, QStringLiteral("5,000 GB")},
        {"ru", 1500000, QStringLiteral("1,5 МБ")},
        {"zh-Hans", 1500000, QStringLiteral("1.5 MB")},
        {"ja", 1500000, QStringLiteral("1.5 MB")},
        {"ko", 1500000, QStringLiteral("1.5MB")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatUtils::receiptFileSize(c.bytes, QLocale(QString::fromLatin1(c.locale))), c.expected)
            << c.locale << " " << c.bytes;
    EXPECT_FALSE(FormatUtils::receiptFileSize(std::numeric_limits<qint64>::max(), QLocale::c()).isEmpty());
    // The smallest qint64 has no positive counterpart, so taking its absolute value would
    // overflow.
    EXPECT_FALSE(FormatUtils::receiptFileSize(std::numeric_limits<qint64>::min(), QLocale::c()).isEmpty());
}

TEST(FormatUtils, PercentFollowsTheLocale)
{
    struct Case {
        const char *locale;
        double percent;
        int decimals;
        QString expected;
    };
    const QString nbsp(QChar(0x00A0));
    // The argument is already in percent, so 50 means 50% and not 0.5. Thousands are not grouped,
    // Turkish puts the sign first, and NaN is shown as zero.
    const Case cases[] = {
        {"en", 100, 1, QStringLiteral("100.0%")},
        {"en", 12.345, 1, QStringLiteral("12.3%")},
        {"en", 7, 0, QStringLiteral("7%")},
        {"en", 2500, 0, QStringLiteral("2500%")},
        {"ru", 100, 1, QStringLiteral("100,0") + nbsp + QStringLiteral("%")},
        {"ru", 50, 0, QStringLiteral("50") + nbsp + QStringLiteral("%")},
        {"de", 99.5, 1, QStringLiteral("99,5") + nbsp + QStringLiteral("%")},
        {"tr", 50, 0, QStringLiteral("%50")},
        {"zh-Hans", 100, 1, QStringLiteral("100.0%")},
        {"ja", 100, 1, QStringLiteral("100.0%")},
        {"ko", 100, 1, QStringLiteral("100.0%")},
        {"en", std::nan(""), 1, QStringLiteral("0.0%")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatUtils::percent(c.percent, c.decimals, QLocale(QString::fromLatin1(c.locale))), c.expected)
            << c.locale << " " << c.percent;
}
