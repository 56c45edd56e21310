#pragma once

#include <QString>

#include <type_traits>
#include <variant>

// One argument of a printf-style interface text: a text, an integer or a real
// number. Built implicitly, so calls read `L10nRuntime::text(key, {name, count})`.
class FormatArg
{
public:
    FormatArg(const QString &text) : m_value(text) {}
    FormatArg(const char *text) : m_value(QString::fromUtf8(text)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T value) : m_value(static_cast<qint64>(value))
    {
    }
    FormatArg(double value) : m_value(value) {}
    FormatArg(float value) : m_value(double(value)) {}

    const QString *text() const { return std::get_if<QString>(&m_value); }
    const qint64 *integer() const { return std::get_if<qint64>(&m_value); }
    const double *real() const { return std::get_if<double>(&m_value); }

private:
    std::variant<QString, qint64, double> m_value;
};
