/*
 * Converts between seconds held as a double and the texts that show or state them. Apart from
 * formatDuration, the formatters of seconds clamp the value, round it to a whole count and only
 * then split it by integer division, so a carry into the next minute or hour needs no special
 * case. The decimal-place functions work on the shortest text of a number, not on its binary
 * value. Localized durations go through ICU and fall back to a plain English form when it reports
 * an error. No state is kept between calls.
 */
#include "Foundation/TimeUtils.h"

#include "Foundation/IcuText.h"
#include "Foundation/WholeCount.h"

#include <QRegularExpression>
#include <QStringList>

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/numfmt.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Replaces NaN and negatives by 0 (infinity stays and saturates later).
double clampToZero(double x)
{
    // NaN fails every comparison, so the test must ask for x >= 0; asking for x < 0 would let NaN
    // through.
    return x >= 0 ? x : 0.0;
}

// "%.Nf" exactly as C prints it, but never with the C locale's separator.
std::string fixed(double x, int decimals)
{
    // The largest double has 309 digits before the point, which leaves ample room for a sign and
    // the one decimal formatDuration asks for.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer.data(), result.ptr);
}

// The format must take exactly three long long values. Each needs at most 20 characters with its
// sign, so 96 bytes also hold the colons.
QString printf3(const char *format, qint64 a, qint64 b, qint64 c)
{
    std::array<char, 96> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, static_cast<long long>(a), static_cast<long long>(b),
                  static_cast<long long>(c));
    return QString::fromLatin1(buffer.data());
}

// The shortest text that reads back as the same double, in the common
// "description" style: 1.25, 3.0, 0.0001, 1e-05, 1.5e-05, 1e+16, nan, inf.
// Plain decimal notation from 1e-4 up to 2^53, exponent notation outside.
std::string shortestText(double x)
{
    // These texts have no point, so getDecimalPlaces answers 0 for them and truncateTime hands the
    // value back unchanged.
    if (std::isnan(x))
        return "nan";
    if (std::isinf(x))
        return x > 0 ? "inf" : "-inf";
    if (x == 0)
        return std::signbit(x) ? "-0.0" : "0.0";

    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                      std::chars_format::scientific);
    const std::string scientific(buffer.data(), result.ptr);

    // Split "-d.ddde±XX" into sign, significant digits and exponent.
    std::string sign;
    std::size_t pos = 0;
    if (scientific[0] == '-') {
        sign = "-";
        pos = 1;
    }
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    for (std::size_t i = pos; i < ePos; ++i) {
        if (scientific[i] != '.')
            digits.push_back(scientific[i]);
    }
    const int exponent = std::stoi(scientific.substr(ePos + 1));

    if (exponent < -4 || std::fabs(x) > 9007199254740992.0) {
        std::string text = sign + digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        const int magnitude = exponent < 0 ? -exponent : exponent;
        text += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10)
            text += "0";
        text += std::to_string(magnitude);
        return text;
    }
    // 1.25e-03 has the digits 125 and the exponent -3: two zeros follow the point, giving 0.00125.
    if (exponent < 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    // Digits that end before the point are filled up with zeros: 1.2e+03 has the digits 12 and
    // four integer places, giving 1200.0. Otherwise the point goes between them: 1.2505e+03
    // becomes 1250.5.
    if (digits.size() <= integerDigits)
        return sign + digits + std::string(integerDigits - digits.size(), '0') + ".0";
    return sign + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

// The Unicode category takes in the no-break and the ideographic space as well; line breaks are
// not part of it.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

std::optional<int> asciiNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Overflow is not checked: parseTime passes at most two digits, so the value stays within 99.
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// A duration already split by formatDurationCompact: no count is negative, and minutes and seconds
// are below 60.
struct UnitCounts {
    qint64 hours;
    qint64 minutes;
    qint64 seconds;
};

// Used when ICU cannot format: the English narrow form.
QString plainCompact(const UnitCounts &counts)
{
    QStringList parts;
    if (counts.hours > 0)
        parts << QString::number(counts.hours) + QLatin1Char('h');
    if (counts.minutes > 0)
        parts << QString::number(counts.minutes) + QLatin1Char('m');
    // Seconds are left out when zero, unless nothing else is shown: 3600 seconds read 1h, and 0
    // seconds read 0s.
    if (counts.seconds > 0 || parts.isEmpty())
        parts << QString::number(counts.seconds) + QLatin1Char('s');
    return parts.join(QLatin1Char(' '));
}

// Japanese narrow units in CLDR are the Latin letters (1h2m3s); the interface
// shows the native unit names instead, written together as Japanese does.
QString japaneseCompact(const UnitCounts &counts, const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> numbers(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status) || !numbers)
        return plainCompact(counts);
    numbers->setMaximumFractionDigits(0);
    // ICU writes the number so that digits and grouping follow the locale: 1234 hours read 1,234時間
    // in Japanese.
    auto number = [&](qint64 value) {
        icu::UnicodeString out;
        numbers->format(static_cast<int64_t>(value), out);
        return IcuText::toQString(out);
    };
    QString text;
    if (counts.hours > 0)
        text += number(counts.hours) + QStringLiteral("時間");
    if (counts.minutes > 0)
        text += number(counts.minutes) + QStringLiteral("分");
    if (counts.seconds > 0 || text.isEmpty())
        text += number(counts.seconds) + QStringLiteral("秒");
    return text;
}

QString icuCompact(const UnitCounts &counts, const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(locale, UMEASFMT_WIDTH_NARROW, status);
    if (U_FAILURE(status))
        return plainCompact(counts);

    // Only the units with a value are shown; nothing at all reads as 0 seconds.
    std::vector<icu::Measure> shown;
    shown.reserve(3);
    if (counts.hours > 0)
        shown.emplace_back(icu::Formattable(static_cast<int64_t>(counts.hours)), icu::MeasureUnit::createHour(status),
                           status);
    // An error from one unit stays in status and keeps the later ones from being added. The check
    // after the three then discards the incomplete list before it can be formatted.
    if (counts.minutes > 0 && U_SUCCESS(status))
        shown.emplace_back(icu::Formattable(static_cast<int64_t>(counts.minutes)),
                           icu::MeasureUnit::createMinute(status), status);
    if ((counts.seconds > 0 || shown.empty()) && U_SUCCESS(status))
        shown.emplace_back(icu::Formattable(static_cast<int64_t>(counts.seconds)),
                           icu::MeasureUnit::createSecond(status), status);
    if (U_FAILURE(status))
        return plainCompact(counts);

    icu::UnicodeString out;
    icu::FieldPosition position;
    // The measures are joined in the order given, hence hours first. The call requires a position,
    // but nothing reads it afterwards.
    format.formatMeasures(shown.data(), static_cast<int32_t>(shown.size()), out, position, status);
    if (U_FAILURE(status))
        return plainCompact(counts);
    return IcuText::toQString(out);
}

} // namespace

namespace TimeUtils {

int getDecimalPlaces(double seconds)
{
    // The shortest text gives a whole number one decimal place: 1.25 answers 2, and 3.0 answers 1.
    const std::string text = shortestText(seconds);
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos)
        return 0;
    return static_cast<int>(text.size() - dot - 1);
}

double truncateTime(double seconds, int decimals)
{
    // Cutting the text avoids the error of scaling: 0.29 * 100 is slightly below 29 as a double,
    // so truncating that product would lose a hundredth.
    const std::string text = shortestText(seconds);
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos)
        return seconds;
    // For 1.259 and two decimals the point is at index 1 and the end at 4, leaving "1.25".
    // Negative counts are taken as 0, which leaves "1." and reads back as 1.
    const std::size_t end = dot + static_cast<std::size_t>(decimals < 0 ? 0 : decimals) + 1;
    // The number has fewer decimals than asked for, so there is nothing to cut.
    if (end > text.size())
        return seconds;
    const char *first = text.data();
    const char *last = text.data() + end;
    double value = 0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != last)
        return seconds;
    return value;
}

QString formatTime(double seconds)
{
    // Counted in hundredths, an hour is 360000 and a minute 6000. 3725.5 becomes 372550, which
    // splits into 01:02:05.50; 59.999 becomes 6000 and reads 00:01:00.00.
    const qint64 total = WholeCount::rounded(clampToZero(seconds) * 100.0);
    std::array<char, 96> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02lld:%02lld:%02lld.%02lld", static_cast<long long>(total / 360000),
                  static_cast<long long>((total % 360000) / 6000), static_cast<long long>((total % 6000) / 100),
                  static_cast<long long>(total % 100));
    return QString::fromLatin1(buffer.data());
}

QString formatClock(double seconds)
{
    // Hours do not wrap at 24: 90000 seconds read 25:00:00.
    const qint64 s = WholeCount::rounded(clampToZero(seconds));
    return printf3("%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

std::optional<double> parseTime(const QString &text)
{
    // The fraction is optional but limited to two digits; a third one makes the whole text fail.
    const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\.(\\d{1,2}))?$"));
    if (!pattern.isValid())
        return std::nullopt;

    // Only the ends are trimmed; a space between the numbers still fails the pattern.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    const QString trimmed = text.mid(begin, end - begin);

    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch() || pattern.captureCount() != 4)
        return std::nullopt;

    const auto hours = asciiNumber(match.captured(1));
    const auto minutes = asciiNumber(match.captured(2));
    const auto secs = asciiNumber(match.captured(3));
    if (!hours || !minutes || !secs)
        return std::nullopt;

    int fraction = 0;
    // The start is -1 when the optional group took no part in the match, and the fraction then
    // stays 0.
    if (match.capturedStart(4) >= 0) {
        QString digits = match.captured(4);
        // A single digit means tenths, so it is padded to hundredths: "1:02:03.5" gives 3723 + 50
        // / 100 = 3723.5.
        if (digits.size() == 1)
            digits += QLatin1Char('0');
        fraction = asciiNumber(digits).value_or(0);
    }

    // Hours are bounded only by their two digits, so the largest time accepted is 99:59:59.99.
    if (*minutes > 59 || *secs > 59)
        return std::nullopt;
    return static_cast<double>(*hours * 3600 + *minutes * 60 + *secs) + fraction / 100.0;
}

QString formatDuration(double seconds)
{
    // NaN fails both comparisons below and would otherwise reach the hours branch.
    if (std::isnan(seconds))
        return QStringLiteral("0.0s");
    // Nothing is clamped here: negative values take this branch too and keep their sign, so -5
    // reads -5.0s.
    if (seconds < 60)
        return QString::fromStdString(fixed(seconds, 1)) + QLatin1Char('s');
    if (seconds < 3600) {
        qint64 minutes = static_cast<qint64>(seconds) / 60;
        const double rest = std::fmod(seconds, 60.0);
        if (rest > 0) {
            const std::string restText = fixed(rest, 1);
            // A remainder just under a minute rounds up to "60.0": carry it into
            // the minutes rather than show 1m60.0s.
            if (restText != "60.0")
                return QString::number(minutes) + QLatin1Char('m') + QString::fromStdString(restText)
                    + QLatin1Char('s');
            // 119.97 leaves 59.97, which prints as 60.0, and so reads 2m. 3599.97 carries from 59
            // to 60 minutes and reads 1h.
            ++minutes;
            if (minutes == 60)
                return QStringLiteral("1h");
        }
        return QString::number(minutes) + QLatin1Char('m');
    }
    // From an hour on, seconds are dropped rather than rounded: 3659 reads 1h and 7199 reads
    // 1h59m.
    const qint64 s = WholeCount::truncated(seconds);
    const qint64 hours = s / 3600;
    const qint64 rem = s % 3600;
    if (rem < 60)
        return QString::number(hours) + QLatin1Char('h');
    return QString::number(hours) + QLatin1Char('h') + QString::number(rem / 60) + QLatin1Char('m');
}

QString formatDurationColon(double seconds)
{
    const qint64 s = WholeCount::rounded(clampToZero(seconds));
    // The form is chosen after rounding, so 3599.6 becomes 3600 and reads 1:00:00, not 60:00.
    // Below that the hour is left out: 125 reads 2:05.
    if (s < 3600) {
        std::array<char, 32> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "%lld:%02lld", static_cast<long long>((s % 3600) / 60),
                      static_cast<long long>(s % 60));
        return QString::fromLatin1(buffer.data());
    }
    return printf3("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString formatDurationCompact(double seconds, const QLocale &locale)
{
    // Rounding comes before the split: 59.6 becomes 60, which gives one minute and no seconds.
    const qint64 n = WholeCount::rounded(clampToZero(seconds));
    const UnitCounts counts{n / 3600, (n % 3600) / 60, n % 60};
    const icu::Locale icuLocale = IcuText::locale(locale);
    if (locale.language() == QLocale::Japanese)
        return japaneseCompact(counts, icuLocale);
    return icuCompact(counts, icuLocale);
}

QString formatTimeString(const QDateTime &date)
{
    const QTime time = date.toLocalTime().time();
    // An invalid date has no valid time. Its text is the same as that of midnight, so a caller
    // that must tell them apart has to check the date itself.
    if (!time.isValid())
        return QStringLiteral("000000");
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02d%02d%02d", time.hour(), time.minute(), time.second());
    return QString::fromLatin1(buffer.data());
}

QDateTime calculateActualTime(const QDateTime &creationTime, double startTime)
{
    // NaN and infinity are no offset that could be added, so the creation time is returned as it
    // is.
    if (!std::isfinite(startTime))
        return creationTime;
    // The offset is applied in whole milliseconds: 2.5 adds 2500. A negative start time goes back
    // before the creation time.
    return creationTime.addMSecs(WholeCount::rounded(startTime * 1000.0));
}

double calculateFrameDuration(double frameRate)
{
    // Zero, negative and NaN rates all fail this test and give 0, so no division by zero happens;
    // 25 frames per second give 0.04.
    if (frameRate > 0)
        return 1.0 / frameRate;
    return 0.0;
}

} // namespace TimeUtils
