#pragma once

#include "Models/JSONValue.h"

#include <QString>

#include <optional>

// The free-form JSON of subtitle documents (extensions, annotation values) and
// of the raw recognition envelope's body: the project's one generic JSON value.
using SubtitleJSONValue = JSONValue;

namespace SubtitleJSONValues {

// The text of a string value; none for every other case (numbers are not turned into text).
std::optional<QString> stringValue(const SubtitleJSONValue &value);

// The payload of a number; for a string, the double the whole text denotes in
// the C library's syntax (sign, decimal or hexadecimal digits, exponent, "inf",
// "nan"), none when it begins with white space or leaves anything over; none
// for every other case.
std::optional<double> doubleValue(const SubtitleJSONValue &value);

// The C-syntax reading of a text alone, as above.
std::optional<double> parseDouble(const QString &text);

} // namespace SubtitleJSONValues
