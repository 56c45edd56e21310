#pragma once

#include "Models/IntCodeEnum.h"
#include "Models/JsonFields.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The lenient reading shared by the cloud service's records: a missing key or
// null gives the default, a present value of the wrong JSON type fails the
// whole record, an unlisted integer code gives the enumeration's unknown case.
namespace CloudJsonReading {

template <typename E>
E code(const nlohmann::json &object, const char *key)
{
    return IntCode::lenient<E>(JsonFields::optional<qint64>(object, key));
}

// A nested record read by T::fromJson.
template <typename T>
std::optional<T> record(const nlohmann::json &object, const char *key)
{
    JsonFields::requireObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return JsonFields::withPath(JsonFields::pointerToken(key), [&] {
        JsonFields::requireObject(*it);
        return T::fromJson(*it);
    });
}

// A list of records; one bad element fails the list.
template <typename T>
QList<T> recordList(const nlohmann::json &array)
{
    if (!array.is_array())
        throw JsonFields::ReadError("", "expected an array, found " + std::string(array.type_name()));
    QList<T> out;
    for (std::size_t i = 0; i < array.size(); ++i)
        out.append(JsonFields::withPath("/" + std::to_string(i), [&] {
            JsonFields::requireObject(array[i]);
            return T::fromJson(array[i]);
        }));
    return out;
}

// A list of records that must be there: absent is "missing key", null a wrong type.
template <typename T>
QList<T> requiredRecords(const nlohmann::json &object, const char *key)
{
    JsonFields::requireObject(object);
    const auto it = object.find(key);
    if (it == object.end())
        throw JsonFields::ReadError(JsonFields::pointerToken(key), "missing key");
    return JsonFields::withPath(JsonFields::pointerToken(key), [&] { return recordList<T>(*it); });
}

template <typename T>
QList<T> records(const nlohmann::json &object, const char *key)
{
    JsonFields::requireObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return JsonFields::withPath(JsonFields::pointerToken(key), [&] { return recordList<T>(*it); });
}

inline QMap<QString, QString> textMap(const nlohmann::json &object, const char *key)
{
    JsonFields::requireObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return JsonFields::withPath(JsonFields::pointerToken(key), [&] {
        JsonFields::requireObject(*it);
        QMap<QString, QString> out;
        for (auto member = it->begin(); member != it->end(); ++member)
            out.insert(QString::fromStdString(member.key()),
                       JsonFields::withPath(JsonFields::pointerToken(member.key()),
                                            [&] { return JsonFields::decode<QString>(member.value()); }));
        return out;
    });
}

// The rules above as fields of a record's table (JsonFields::readRecord).

template <typename Record, typename E>
JsonFields::FieldReader<Record> codeField(const char *key, E Record::*member)
{
    return JsonFields::ruledField(key, member, &code<E>);
}

template <typename Record, typename T>
JsonFields::FieldReader<Record> recordField(const char *key, std::optional<T> Record::*member)
{
    return JsonFields::ruledField(key, member, &record<T>);
}

template <typename Record, typename T>
JsonFields::FieldReader<Record> recordsField(const char *key, QList<T> Record::*member)
{
    return JsonFields::ruledField(key, member, &records<T>);
}

template <typename Record, typename T>
JsonFields::FieldReader<Record> requiredRecordsField(const char *key, QList<T> Record::*member)
{
    return JsonFields::ruledField(key, member, &requiredRecords<T>);
}

template <typename Record>
JsonFields::FieldReader<Record> textMapField(const char *key, QMap<QString, QString> Record::*member)
{
    return JsonFields::ruledField(key, member, &textMap);
}

} // namespace CloudJsonReading
