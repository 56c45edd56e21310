#pragma once

#include "Models/JSONValue.h"
#include "Models/Subtitle/SubtitleDecodingError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

// Strict, lenient-about-absence reading of the subtitle records: a missing key
// or a null takes the field's default, a present value of the wrong JSON type
// fails the whole read with a SubtitleDecodingError that names its path. There
// is no coercion: integers must be integral numbers, texts JSON strings, flags
// true or false, dates "YYYY-MM-DDTHH:MM:SSZ".
//
// `path` is the coding path of the object being read; each helper extends it
// by the key while it reads the member.
namespace SubtitleJsonReader {

using Path = QStringList;

// Parses bytes through the depth-limited JSON input; a text that is not JSON
// fails as dataCorrupted at the top.
nlohmann::json parse(const QByteArray &bytes);

[[noreturn]] void typeMismatch(const Path &path, const char *expected, const nlohmann::json &found);

// Fails with typeMismatch when `j` is not an object.
void requireObject(const nlohmann::json &j, const Path &path);

// The member's value, or nullptr when it is missing or null.
const nlohmann::json *member(const nlohmann::json &object, const char *key);

QString string(const nlohmann::json &j, const Path &path);
qint64 integer(const nlohmann::json &j, const Path &path);
double number(const nlohmann::json &j, const Path &path);
bool boolean(const nlohmann::json &j, const Path &path);
QDateTime date(const nlohmann::json &j, const Path &path);
JSONValue anyValue(const nlohmann::json &j, const Path &path);

std::optional<QString> optString(const nlohmann::json &object, const char *key, const Path &path);
std::optional<qint64> optInteger(const nlohmann::json &object, const char *key, const Path &path);
std::optional<double> optNumber(const nlohmann::json &object, const char *key, const Path &path);
std::optional<bool> optBoolean(const nlohmann::json &object, const char *key, const Path &path);
std::optional<QDateTime> optDate(const nlohmann::json &object, const char *key, const Path &path);

// A key that must be present and not null: keyNotFound / valueNotFound otherwise.
const nlohmann::json &required(const nlohmann::json &object, const char *key, const Path &path);

// Reads a present, non-null member with `read(value, pathOfValue)`.
template <typename T, typename Read>
std::optional<T> optional(const nlohmann::json &object, const char *key, const Path &path, Read read)
{
    const nlohmann::json *value = member(object, key);
    if (!value)
        return std::nullopt;
    return read(*value, path + Path{QString::fromUtf8(key)});
}

// Reads an array with `read(element, pathOfElement)` for each element.
template <typename T, typename Read>
std::vector<T> array(const nlohmann::json &j, const Path &path, Read read)
{
    if (!j.is_array())
        typeMismatch(path, "an array", j);
    std::vector<T> out;
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i)
        out.push_back(read(j[i], path + Path{QString::number(i)}));
    return out;
}

} // namespace SubtitleJsonReader
