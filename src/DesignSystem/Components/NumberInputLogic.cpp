/*
 * Converts between typed text and numbers for a stepper, holding no state beyond one compiled
 * pattern. sanitize filters characters, while commit trims, parses, clamps and formats, falling
 * back to the bound value when parsing fails. Filtering is looser than parsing: non-ASCII digits
 * pass sanitize but parseNumber refuses them, so they end in that fallback.
 */
#include "DesignSystem/Components/NumberInputLogic.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace NumberInputLogic {

namespace {
bool isTrimChar(QChar c)
{
    // A tab is a control character, not a space separator, so it needs its own test; line breaks
    // are not trimmed.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

QString trimmed(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isTrimChar(text.at(start)))
        ++start;
    while (end > start && isTrimChar(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<double> parseNumber(const QString &trimmedText)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // The pattern must come before from_chars, which would accept the leading 5 of "5abc" and
    // words such as "inf".
    if (!pattern.match(trimmedText).hasMatch())
        return std::nullopt;
    const QByteArray bytes = trimmedText.toLatin1();
    const char *begin = bytes.constData();
    // from_chars does not accept a leading plus.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, bytes.constData() + bytes.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString sanitize(const QString &text, bool integerMode)
{
    QString out;
    out.reserve(text.size());
    bool sawPoint = false;
    for (QChar c : text) {
        if (c.isNumber()) {
            out.append(c);
        } else if (!integerMode && c == QLatin1Char('.') && !sawPoint) {
            sawPoint = true;
            out.append(c);
        }
    }
    return out;
}

int stepDecimals(double step)
{
    char buffer[64];
    const double magnitude = std::fabs(step);
    std::string text;
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 9007199254740992.0)) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, step, std::chars_format::scientific);
        text.assign(buffer, r.ptr);
    } else {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, step, std::chars_format::fixed);
        text.assign(buffer, r.ptr);
        if (text.find('.') == std::string::npos)
            text += ".0";
    }
    const auto point = text.find('.');
    if (point == std::string::npos)
        return 0;
    return int(text.size() - point - 1);
}

double roundToStepPrecision(double value, double stepValue)
{
    const int decimals = stepDecimals(stepValue);
    if (decimals < 1)
        return std::round(value);
    // With step 0.25, p is 100: 0.375 becomes 37.5, rounds to 38 and returns as 0.38.
    const double p = std::pow(10.0, decimals);
    return std::round(value * p) / p;
}

QString format(double value, bool integerMode)
{
    if (integerMode)
        return QString::number(qint64(std::llround(value)));
    char buffer[512];
    if (value == std::trunc(value)) {
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return QString::fromLatin1(buffer);
    }
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    QString text = QString::fromLatin1(buffer);
    // "2.500" shrinks to "2.5"; 1.0004 prints as "1.000", shrinks to "1." and then loses its
    // point.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

double clamp(double value, double lower, double upper)
{
    // If the bounds are crossed, the lower one wins: 5 in [10, 0] becomes 0, then 10.
    return std::max(lower, std::min(value, upper));
}

// The applied number is clamped but not rounded; integer mode rounds only the text.
CommitResult commit(const QString &text, double boundValue, double lower, double upper, bool integerMode)
{
    const auto number = parseNumber(trimmed(text));
    if (!number)
        return {std::nullopt, format(boundValue, integerMode)};
    const double v = clamp(*number, lower, upper);
    return {v, format(v, integerMode)};
}

double step(double current, double delta, double lower, double upper, double stepValue)
{
    // Rounding removes binary noise: 0.2 + 0.1 gives 0.30000000000000004, which a step of 0.1
    // turns back into 0.3.
    return roundToStepPrecision(clamp(current + delta, lower, upper), stepValue);
}

bool isTypingOutOfRange(bool focused, const QString &text, double lower, double upper)
{
    // Empty or unreadable text does not count as out of range, and neither does a number equal to
    // a bound.
    if (!focused || text.isEmpty())
        return false;
    const auto number = parseNumber(trimmed(text));
    return number && (*number < lower || *number > upper);
}

} // namespace NumberInputLogic
