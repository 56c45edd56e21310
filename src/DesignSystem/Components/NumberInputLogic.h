#pragma once

#include <QString>

#include <optional>

// The text rules of NumberInputField, free of widgets.
namespace NumberInputLogic {

// Without Unicode space separators and tabs at both ends.
QString trimmed(const QString &text);
// A standard decimal number read from the whole (trimmed) text: optional
// sign, ASCII digits with at most one ".", at least one digit, optional
// exponent. "5", "5.", ".5", "-3" read; "", "." and non-ASCII numerals do not.
std::optional<double> parseNumber(const QString &trimmedText);
// Integer mode keeps characters of a Unicode numeric type; real mode also
// keeps the first ".".
QString sanitize(const QString &text, bool integerMode);
// Digits after the point in the shortest text of `step` (60 -> 1, 0.5 -> 1,
// 0.25 -> 2); an exponent form without a point (1e-05) gives 0.
int stepDecimals(double step);
// Rounded to the step's precision, halves away from zero.
double roundToStepPrecision(double value, double step);
// 42 / 3 / 2.5 / 0.125 / 1 (for 1.0004); integer mode rounds.
QString format(double value, bool integerMode);
double clamp(double value, double lower, double upper);

struct CommitResult {
    std::optional<double> applied; // none: nothing applied
    QString text;                  // the text shown afterwards
};
// The commit of a typed text against the bound value and the range.
CommitResult commit(const QString &text, double boundValue, double lower, double upper, bool integerMode);

// A button step from the current value: clamped, then rounded to the step.
double step(double current, double delta, double lower, double upper, double step);

bool isTypingOutOfRange(bool focused, const QString &text, double lower, double upper);

} // namespace NumberInputLogic
