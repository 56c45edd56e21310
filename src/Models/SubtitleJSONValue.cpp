/*
 * Reads texts and numbers out of a JSON value; a string asked for as a number goes through
 * parseDouble, which accepts it only when strtod consumes all of it.
 */
#include "Models/SubtitleJSONValue.h"

#include <QByteArray>

#include <cctype>
#include <clocale>
#include <cstdlib>

namespace SubtitleJSONValues {

std::optional<QString> stringValue(const SubtitleJSONValue &value)
{
    if (const QString *text = value.asString())
        return *text;
    return std::nullopt;
}

std::optional<double> parseDouble(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // strtod would skip leading white space and stop at a NUL, so both are refused beforehand.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())) || bytes.contains('\0'))
        return std::nullopt;
    // strtod follows LC_NUMERIC; the "C" locale's point is what the texts use.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // "1.5x" stops at the x and gives none; "1e999" is consumed whole and gives infinity.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<double> doubleValue(const SubtitleJSONValue &value)
{
    if (const auto number = value.asNumber())
        return number;
    if (const QString *text = value.asString())
        return parseDouble(*text);
    return std::nullopt;
}

} // namespace SubtitleJSONValues
