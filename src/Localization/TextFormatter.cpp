/*
 * Expands a printf-style template in one pass from left to right, copying plain characters and
 * replacing placeholders with text made from typed arguments. format() parses each placeholder
 * into a Spec, picks a kind of conversion from its letter, and passes the argument to a helper
 * that builds the digits, adds the sign and pads to the width. The helpers share no state, so the
 * Spec and the locale travel as parameters. A placeholder that is malformed, unknown or without an
 * argument is copied out as it was written.
 */
#include "Localization/TextFormatter.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

struct Spec {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    int width = 0;
    // -1 means no precision was given, which formatReal() turns into 6; "%.f" gives 0 instead.
    int precision = -1;
};

// Widths and precisions beyond these are treated as malformed input.
constexpr int kMaxWidth = 1024;
constexpr int kMaxPrecision = 64;

// The width is a minimum, so a longer body is returned uncut. Left alignment wins over zero
// padding, and text is filled with spaces even when the "0" flag is set.
QString pad(QString body, const Spec &spec, bool numeric)
{
    if (body.size() >= spec.width)
        return body;
    const qsizetype fill = spec.width - body.size();
    if (spec.leftAlign)
        return body + QString(fill, QLatin1Char(' '));
    if (spec.zeroPad && numeric) {
        // Zeros go between the sign and the digits: "-5" at width 5 becomes "-0005", not "000-5".
        qsizetype signPos = 0;
        if (!body.isEmpty() && (body[0] == QLatin1Char('-') || body[0] == QLatin1Char('+') || body[0] == QLatin1Char(' ')))
            signPos = 1;
        body.insert(signPos, QString(fill, QLatin1Char('0')));
        return body;
    }
    return QString(fill, QLatin1Char(' ')) + body;
}

// The minus sign comes first, and "+" wins over " " when both flags are set.
QString withSign(QString digits, bool negative, const Spec &spec)
{
    if (negative)
        return QLatin1Char('-') + digits;
    if (spec.plus)
        return QLatin1Char('+') + digits;
    if (spec.space)
        return QLatin1Char(' ') + digits;
    return digits;
}

QString formatInteger(qint64 value, const Spec &spec)
{
    const bool negative = value < 0;
    // The negation is done in unsigned arithmetic because the lowest qint64 has no positive
    // counterpart; it gives 9223372036854775808 here, where a signed negation would overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    return pad(withSign(QString::number(magnitude), negative, spec), spec, true);
}

QString formatReal(double value, const Spec &spec, const QLocale &locale)
{
    if (std::isnan(value))
        return pad(QStringLiteral("nan"), spec, false);
    if (std::isinf(value))
        return pad(value < 0 ? QStringLiteral("-inf") : withSign(QStringLiteral("inf"), false, spec), spec, false);
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    // Negative zero is written without a minus sign.
    const bool negative = std::signbit(value) && value != 0.0;
    // Our own fixed format (never template text), bounded precision: printf's
    // rounding (half to even on ties) matches what pack authors expect.
    char buffer[512];
    // The buffer holds the longest result: up to 309 digits before the point, the point, 64
    // decimals and the terminator make 375 characters. Raising kMaxPrecision means checking this
    // sum again.
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, std::fabs(value));
    QString digits = QString::fromLatin1(buffer);
    const QString decimal = locale.decimalPoint();
    if (decimal != QLatin1String("."))
        digits.replace(QLatin1Char('.'), decimal);
    return pad(withSign(digits, negative, spec), spec, true);
}

QString argumentAsText(const FormatArg &arg, const QLocale &locale)
{
    if (const QString *t = arg.text())
        return *t;
    if (const qint64 *i = arg.integer())
        return QString::number(*i);
    // Reached only when the argument is neither text nor integer, so it is dereferenced without a
    // test.
    const double d = *arg.real();
    if (!std::isfinite(d))
        return std::isnan(d) ? QStringLiteral("nan") : (d < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    // Fifteen significant digits hide binary rounding noise, so 0.1 is written as "0.1" and 2.0 as
    // "2".
    QString text = QString::number(d, 'g', 15);
    const QString decimal = locale.decimalPoint();
    if (decimal != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimal);
    return text;
}

// Truncates toward zero, so -2.7 becomes -2. Casting a double outside the qint64 range is
// undefined, so large values saturate first, from 9.2e18 on, slightly inside the real limit of
// about 9.223e18. NaN and the infinities give 0.
qint64 argumentAsInteger(double d)
{
    if (!std::isfinite(d))
        return 0;
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

} // namespace

namespace TextFormatter {

QString format(const QString &templateText, const QList<FormatArg> &arguments, const QLocale &locale)
{
    QString out;
    out.reserve(templateText.size() + 16);
    const qsizetype n = templateText.size();
    qsizetype nextSequential = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = templateText[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i;
        ++i;
        if (i < n && templateText[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        bool malformed = false;
        // Optional position "N$" (N from 1).
        qsizetype position = -1;
        if (i < n && templateText[i].isDigit() && templateText[i] != QLatin1Char('0')) {
            // Digits here may be a position or a width, so j looks ahead and i moves only if a "$"
            // follows. In "%2$d" the position becomes 1, counted from 0; in "%12d" nothing is
            // consumed and 12 is read below as the width. The bound on number keeps a long run of
            // digits from overflowing.
            qsizetype j = i;
            qint64 number = 0;
            while (j < n && templateText[j].isDigit() && number <= kMaxWidth)
                number = number * 10 + templateText[j++].digitValue();
            if (j < n && templateText[j] == QLatin1Char('$')) {
                position = number - 1;
                i = j + 1;
            }
        }
        Spec spec;
        while (i < n) {
            const QChar f = templateText[i];
            if (f == QLatin1Char('-')) spec.leftAlign = true;
            else if (f == QLatin1Char('+')) spec.plus = true;
            else if (f == QLatin1Char(' ')) spec.space = true;
            else if (f == QLatin1Char('0')) spec.zeroPad = true;
            else if (f == QLatin1Char('#') || f == QLatin1Char('\'')) { /* accepted, no effect */ }
            else break;
            ++i;
        }
        while (i < n && templateText[i].isDigit()) {
            spec.width = spec.width * 10 + templateText[i].digitValue();
            // Clamping at every digit keeps the product small enough for an int, while the loop
            // still consumes the remaining digits so that they are copied out with the
            // placeholder.
            if (spec.width > kMaxWidth)
                malformed = true, spec.width = kMaxWidth;
            ++i;
        }
        if (i < n && templateText[i] == QLatin1Char('.')) {
            ++i;
            spec.precision = 0;
            while (i < n && templateText[i].isDigit()) {
                spec.precision = spec.precision * 10 + templateText[i].digitValue();
                if (spec.precision > kMaxPrecision)
                    malformed = true, spec.precision = kMaxPrecision;
                ++i;
            }
        }
        // Length modifiers carry no meaning here: every integer is 64-bit.
        while (i < n && (templateText[i] == QLatin1Char('l') || templateText[i] == QLatin1Char('h')
                         || templateText[i] == QLatin1Char('q') || templateText[i] == QLatin1Char('z')
                         || templateText[i] == QLatin1Char('j') || templateText[i] == QLatin1Char('t')))
            ++i;
        // Covers a template that ends inside a placeholder, such as "50%", and numbers over the
        // limits. The conversion letter is not consumed yet, so for "%2000d" this copies "%2000"
        // and the next turn of the loop copies the "d" as plain text.
        if (i >= n || malformed) {
            out += templateText.mid(start, i - start);
            continue;
        }
        const QChar conversion = templateText[i];
        ++i;
        enum class Kind { Text, Integer, Unsigned, Real, Unknown } kind = Kind::Unknown;
        switch (conversion.unicode()) {
        case '@': case 's': kind = Kind::Text; break;
        case 'd': case 'i': kind = Kind::Integer; break;
        case 'u': kind = Kind::Unsigned; break;
        case 'f': case 'F': kind = Kind::Real; break;
        default: break;
        }
        if (kind == Kind::Unknown) {
            out += templateText.mid(start, i - start);
            continue;
        }
        // Only placeholders without a position advance the counter, so in "%2$d %d" the second one
        // takes the first argument. Unknown conversions were left above and use up no argument.
        const qsizetype index = position >= 0 ? position : nextSequential++;
        if (index < 0 || index >= arguments.size()) {
            out += templateText.mid(start, i - start);
            continue;
        }
        const FormatArg &arg = arguments[index];
        switch (kind) {
        case Kind::Text:
            // The precision has no effect on text: "%.3s" does not shorten it.
            out += pad(argumentAsText(arg, locale), spec, false);
            break;
        case Kind::Integer:
        // Unsigned conversions keep the sign, so -1 for "%u" is written as "-1".
        case Kind::Unsigned:
            if (const qint64 *v = arg.integer())
                out += formatInteger(*v, spec);
            else if (const double *d = arg.real())
                out += formatInteger(argumentAsInteger(*d), spec);
            else
                out += pad(*arg.text(), spec, false);
            break;
        case Kind::Real:
            if (const double *d = arg.real())
                out += formatReal(*d, spec, locale);
            else if (const qint64 *v = arg.integer())
                out += formatReal(double(*v), spec, locale);
            else
                out += pad(*arg.text(), spec, false);
            break;
        case Kind::Unknown:
            break;
        }
    }
    return out;
}

} // namespace TextFormatter
