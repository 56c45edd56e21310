/*
 * Checks how TextFormatter::format fills printf-style templates. Two tests walk tables of
 * template, arguments and expected text, one for templates that fit their arguments and one for
 * those that do not; a third passes an explicit QLocale. Rows are compared as std::string and
 * stream their template, so a failing row names itself.
 */
#include "Localization/TextFormatter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The C++ type of an element in args matters: 3, qint64(9000000000LL), 12.34 and "Ann" each become
// a different kind of FormatArg.
struct Case {
    const char *templ;
    QList<FormatArg> args;
    const char *expected;
};

} // namespace

TEST(TextFormatter, FormatsThePlaceholdersPacksUse)
{
    // Position 1 may be used twice: 2.5 gives "2.5", then "2" without decimals, not "3".
    const QList<Case> cases = {
        {"Hello %@", {"Ann"}, "Hello Ann"},
        {"%d items", {3}, "3 items"},
        {"%ld / %lld", {qint64(-4), qint64(9000000000LL)}, "-4 / 9000000000"},
        {"%.1f Mbps", {12.34}, "12.3 Mbps"},
        {"%.2f%%", {99.999}, "100.00%"},
        {"100%%", {1}, "100%"},
        {"%2$@ then %1$@", {"a", "b"}, "b then a"},
        {"%1$.1f and %1$.0f", {2.5}, "2.5 and 2"},
        {"%02d:%02d", {5, 7}, "05:07"},
        {"%5d|%-3d|", {42, 1}, "   42|1  |"},
        {"%s and %i", {"x", 2}, "x and 2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextFormatter::format(QString::fromUtf8(c.templ), c.args).toStdString(), c.expected) << c.templ;
}

TEST(TextFormatter, MismatchedOrHostileTemplatesNeverCrash)
{
    // Infinity under %d must give 0, so the range needs checking before a cast, which C++ leaves
    // undefined for such values.
    const QList<Case> cases = {
        {"%@ and %@", {"one"}, "one and %@"},        // missing argument kept as written
        {"%d", {"text"}, "text"},                    // text for an integer
        {"%@", {42}, "42"},                          // number for a text
        {"%d", {3.9}, "3"},                          // real truncated
        {"%.1f", {qint64(2)}, "2.0"},                // integer widened
        {"%n%x%p", {1, 2, 3}, "%n%x%p"},             // unknown conversions kept
        {"%9$@", {"a"}, "%9$@"},                     // position out of range
        {"%0$@", {"a"}, "%0$@"},                     // zero position is not a position
        {"trailing %", {}, "trailing %"},
        {"%.999999999f", {1.0}, "%.999999999f"},     // absurd precision refused
        {"%99999999d", {1}, "%99999999d"},           // absurd width refused
        {"%f %f", {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}, "nan -inf"},
        {"%d", {std::numeric_limits<double>::infinity()}, "0"},
        {"%d", {std::numeric_limits<qint64>::min()}, "-9223372036854775808"},
        {"no placeholders", {"dropped"}, "no placeholders"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextFormatter::format(QString::fromUtf8(c.templ), c.args).toStdString(), c.expected) << c.templ;
}

TEST(TextFormatter, RealNumbersUseTheLocaleDecimalSeparatorWithoutGrouping)
{
    // Russian number rules use a decimal comma and group digits, so ungrouped 1234567 shows that
    // grouping is off.
    const QLocale ru(QLocale::Russian);
    EXPECT_EQ(TextFormatter::format(QStringLiteral("%.1f"), {1.5}, ru), QStringLiteral("1,5"));
    EXPECT_EQ(TextFormatter::format(QStringLiteral("%d"), {1234567}, ru), QStringLiteral("1234567"));
}
