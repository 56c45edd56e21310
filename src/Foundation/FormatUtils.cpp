/*
 * Turns durations, sizes, rates and percentages into text, and reads a frame rate from text. The
 * duration and the binary file size look the same in every language, while the receipt size and
 * the percentage go through ICU with the given locale and have a plain fallback if ICU reports an
 * error.
 */
#include "Foundation/FormatUtils.h"

#include "Foundation/IcuText.h"
#include "Foundation/WholeCount.h"

#include <QStringList>

#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/nounit.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

namespace {

// "%.2f" as C prints it, independent of the process locale.
QString fixed2(double x)
{
    // The largest double has 309 digits before the point, so 400 characters also leave room for a
    // sign, the point and two decimals.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                      std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return QStringLiteral("0.00");
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

// The whole text must be a number: "25fps" gives none, because parsing stops before its end.
std::optional<double> parseNumber(const QString &text)
{
    std::string s = text.toStdString();
    // A leading plus sign is part of the usual decimal syntax.
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    // from_chars takes no plus sign. One was removed above, so a second one, as in "++5", is
    // refused here.
    if (s.empty() || s.front() == '+')
        return std::nullopt;
    double value = 0;
    const char *last = s.data() + s.size();
    const auto result = std::from_chars(s.data(), last, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return value;
}

} // namespace

namespace FormatUtils {

// Hours are not padded and do not roll over into days: 3725 seconds give "1:02:05" and 90000 give
// "25:00:00".
QString duration(double seconds)
{
    const qint64 s = WholeCount::truncated(seconds);
    std::array<char, 96> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>((s % 3600) / 60), static_cast<long long>(s % 60));
    return QString::fromLatin1(buffer.data());
}

// The unit is chosen before rounding, so 1536 bytes give "1.50KiB" and one byte less than a MiB
// gives "1024.00KiB".
QString fileSize(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = 1024 * 1024;
    constexpr qint64 kGiB = 1024 * 1024 * 1024;
    if (bytes >= kGiB)
        return fixed2(static_cast<double>(bytes) / static_cast<double>(kGiB)) + QStringLiteral("GiB");
    if (bytes < kKiB)
        return QString::number(bytes) + QLatin1Char('B');
    if (bytes < kMiB)
        return fixed2(static_cast<double>(bytes) / static_cast<double>(kKiB)) + QStringLiteral("KiB");
    return fixed2(static_cast<double>(bytes) / static_cast<double>(kMiB)) + QStringLiteral("MiB");
}

// Reads a fraction such as "30000/1001", about 29.97; a plain "25" has one part and gives none.
std::optional<double> frameRate(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const auto numerator = parseNumber(parts.at(0));
    const auto denominator = parseNumber(parts.at(1));
    if (!numerator || !denominator)
        return std::nullopt;
    // Written as a negation so that a NaN denominator is refused along with zero and negative
    // ones.
    if (!(*denominator > 0))
        return std::nullopt;
    return *numerator / *denominator;
}

QString receiptFileSize(qint64 bytes, const QLocale &locale)
{
    struct Unit {
        icu::MeasureUnit unit;
        double scale;
        int decimals;
        const char *fallbackName;
    };
    const std::array<Unit, 3> units{{
        {icu::MeasureUnit::getKilobyte(), 1e3, 0, "kB"},
        {icu::MeasureUnit::getMegabyte(), 1e6, 1, "MB"},
        {icu::MeasureUnit::getGigabyte(), 1e9, 2, "GB"},
    }};

    const double value = static_cast<double>(bytes);
    const double magnitude = std::fabs(value);
    std::size_t index = magnitude >= 1e9 ? 2 : magnitude >= 1e6 ? 1 : 0;
    // Rounds in the unit's own decimals, so 1,234,567 bytes become 1.2 in megabytes. Rounding here
    // rather than in ICU lets the checks below see the number that will be shown.
    auto roundedIn = [&](std::size_t i) {
        const double factor = std::pow(10.0, units[i].decimals);
        return std::round(value / units[i].scale * factor) / factor;
    };
    double shown = roundedIn(index);
    // 999,999 bytes reads as 1 MB, not 1,000 kB.
    if (std::fabs(shown) >= 1000 && index + 1 < units.size()) {
        // The value is rounded anew from the bytes with the next unit's decimals: 999,960,000
        // bytes reach 1000.0 MB and so become 1 GB.
        ++index;
        shown = roundedIn(index);
    }
    // A non-empty file never reads as 0 kB.
    if (bytes > 0 && shown == 0)
        shown = 1;

    UErrorCode status = U_ZERO_ERROR;
    // maxFraction drops trailing zeros, so 2,000,000 bytes read as 2 MB, not 2.0 MB.
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(IcuText::locale(locale))
                                        .unit(units[index].unit)
                                        .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                                        .precision(icu::number::Precision::maxFraction(units[index].decimals))
                                        .formatDouble(shown, status)
                                        .toString(status);
    // ICU calls do nothing once the status holds an error, so one check after the chain covers
    // both steps.
    if (U_FAILURE(status))
        return QString::number(shown, 'f', units[index].decimals) + QLatin1Char(' ')
            + QLatin1String(units[index].fallbackName);
    return IcuText::toQString(text);
}

// The number is already in percent and is not multiplied: 45.5 with one decimal reads "45.5%" in
// English.
QString percent(double percent, int decimals, const QLocale &locale)
{
    const double value = std::isnan(percent) ? 0.0 : percent;
    const int places = std::clamp(decimals, 0, 6);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(IcuText::locale(locale))
                                        .unit(icu::MeasureUnit::getPercent())
                                        .precision(icu::number::Precision::fixedFraction(places))
                                        .grouping(UNUM_GROUPING_OFF)
                                        .formatDouble(value, status)
                                        .toString(status);
    if (U_FAILURE(status))
        return locale.toString(value, 'f', places) + locale.percent();
    return IcuText::toQString(text);
}

} // namespace FormatUtils
