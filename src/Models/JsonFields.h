#pragma once

#include "Foundation/JsonInput.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// Strict reading of record fields from JSON, reporting the JSON path of what
// failed ("/paths/2/engine: unknown HardwareEngine text \"x\"").
//
// Scalars are read without coercion: a text is only a JSON string, a flag only
// true/false, an integer a JSON integer (or a float with no fraction that fits
// 64 bits), a real any JSON number. Other types go through their from_json.
namespace JsonFields {

// A field could not be read. Derives from the library's exception so one catch
// of nlohmann::json::exception covers every reading failure.
class ReadError : public nlohmann::json::exception
{
public:
    ReadError(std::string path, std::string reason)
        : nlohmann::json::exception(0, ((path.empty() ? std::string("/") : path) + ": " + reason).c_str()),
          m_path(std::move(path)), m_reason(std::move(reason))
    {
    }
    // JSON Pointer of the failing value, relative to the document handed to the reader.
    const std::string &path() const { return m_path; }
    const std::string &reason() const { return m_reason; }

private:
    std::string m_path;
    std::string m_reason;
};

inline std::string pointerToken(const std::string &key)
{
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return "/" + out;
}

// Runs `read` and puts `token` in front of the path of any failure.
template <typename F>
auto withPath(const std::string &token, F &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const ReadError &e) {
        throw ReadError(token + e.path(), e.reason());
    } catch (const nlohmann::json::exception &e) {
        throw ReadError(token, e.what());
    }
}

template <typename T>
struct Decoder {
    static T decode(const nlohmann::json &j) { return j.get<T>(); }
};

template <>
struct Decoder<bool> {
    static bool decode(const nlohmann::json &j)
    {
        if (!j.is_boolean())
            throw ReadError("", "expected a boolean, found " + std::string(j.type_name()));
        return j.get<bool>();
    }
};

template <>
struct Decoder<qint64> {
    static qint64 decode(const nlohmann::json &j)
    {
        if (j.is_number_unsigned()) {
            const auto v = j.get<std::uint64_t>();
            if (v > std::uint64_t(std::numeric_limits<qint64>::max()))
                throw ReadError("", "integer out of range");
            return qint64(v);
        }
        if (j.is_number_integer())
            return j.get<std::int64_t>();
        if (j.is_number_float()) {
            const double d = j.get<double>();
            // 2^63 itself is not representable; everything below it is.
            if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return qint64(d);
            throw ReadError("", "expected an integer, found " + j.dump());
        }
        throw ReadError("", "expected an integer, found " + std::string(j.type_name()));
    }
};

template <>
struct Decoder<double> {
    static double decode(const nlohmann::json &j)
    {
        if (!j.is_number())
            throw ReadError("", "expected a number, found " + std::string(j.type_name()));
        return j.get<double>();
    }
};

template <>
struct Decoder<QString> {
    static QString decode(const nlohmann::json &j)
    {
        if (!j.is_string())
            throw ReadError("", "expected a string, found " + std::string(j.type_name()));
        return JsonInput::text(j.get_ref<const std::string &>());
    }
};

template <typename T>
struct Decoder<QList<T>> {
    static QList<T> decode(const nlohmann::json &j)
    {
        if (!j.is_array())
            throw ReadError("", "expected an array, found " + std::string(j.type_name()));
        QList<T> out;
        out.reserve(qsizetype(j.size()));
        for (std::size_t i = 0; i < j.size(); ++i)
            out.append(withPath("/" + std::to_string(i), [&] { return Decoder<T>::decode(j[i]); }));
        return out;
    }
};

template <typename T>
T decode(const nlohmann::json &j)
{
    return Decoder<T>::decode(j);
}

inline void requireObject(const nlohmann::json &j)
{
    if (!j.is_object())
        throw ReadError("", "expected an object, found " + std::string(j.type_name()));
}

// A key that must be present (null is a wrong type, not an absence).
template <typename T>
T required(const nlohmann::json &object, const char *key)
{
    requireObject(object);
    const auto it = object.find(key);
    if (it == object.end())
        throw ReadError(pointerToken(key), "missing key");
    return withPath(pointerToken(key), [&] { return Decoder<T>::decode(*it); });
}

// A key that may be absent; an explicit null also reads as absent.
template <typename T>
std::optional<T> optional(const nlohmann::json &object, const char *key)
{
    requireObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return withPath(pointerToken(key), [&] { return Decoder<T>::decode(*it); });
}

// --- Records read through a table of their fields -------------------------
//
// A record's reader is the list of its fields: each a key, the member it fills
// and the rule that says what an absent key, a null and a value of the wrong
// type do. Fields are read in the table's order, so a record with several bad
// fields reports the first; anything but an object fails the record ("").
//
//   optionalField   absent or null: none             wrong type: fails
//   defaultedField  absent or null: the record's own default is kept
//                                                    wrong type: fails
//   requiredField   absent: "missing key"            null, wrong type: fails
//   ruledField      what `rule(object, key)` does (a family's own rule, as
//                   CloudJsonReading's lenient codes)

template <typename Record>
using FieldReader = std::function<void(const nlohmann::json &object, Record &record)>;

template <typename Record>
using FieldTable = std::vector<FieldReader<Record>>;

template <typename Record, typename T, typename Rule>
FieldReader<Record> ruledField(const char *key, T Record::*member, Rule rule)
{
    return [key, member, rule](const nlohmann::json &object, Record &record) { record.*member = rule(object, key); };
}

template <typename Record, typename T>
FieldReader<Record> optionalField(const char *key, std::optional<T> Record::*member)
{
    return ruledField(key, member, &optional<T>);
}

template <typename Record, typename T>
FieldReader<Record> requiredField(const char *key, T Record::*member)
{
    return ruledField(key, member, &required<T>);
}

template <typename Record, typename T>
FieldReader<Record> defaultedField(const char *key, T Record::*member)
{
    return [key, member](const nlohmann::json &object, Record &record) {
        if (std::optional<T> value = optional<T>(object, key))
            record.*member = std::move(*value);
    };
}

// The record `start` (its defaults) with every field of the table read into it.
template <typename Record>
Record readRecord(const nlohmann::json &object, const FieldTable<Record> &fields, Record start = Record())
{
    requireObject(object);
    for (const FieldReader<Record> &read : fields)
        read(object, start);
    return start;
}

inline nlohmann::json text(const QString &value)
{
    return value.toStdString();
}

inline nlohmann::json texts(const QStringList &values)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QString &v : values)
        array.push_back(v.toStdString());
    return array;
}

// A JSON array of the items, each written through its to_json.
template <typename List>
nlohmann::json array(const List &items)
{
    nlohmann::json out = nlohmann::json::array();
    for (const auto &item : items)
        out.push_back(item);
    return out;
}

// Writes the key only when there is a value, so an absent field stays absent
// rather than becoming null.
template <typename T>
void putOptional(nlohmann::json &object, const char *key, const std::optional<T> &value)
{
    if (value)
        object[key] = *value;
}

inline void putOptional(nlohmann::json &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object[key] = text(*value);
}

} // namespace JsonFields
