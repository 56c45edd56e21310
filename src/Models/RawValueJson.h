#pragma once

#include "Models/RawValueEnum.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The strict JSON conversion of the enumerations of RawValueEnum.h: a case is
// written as its stored text, and only one of those texts is read back.
namespace RawValueJson {

// Thrown for a JSON value that is not one of an enumeration's texts. It is a
// nlohmann::json::exception, so record readers catch it with the library's own
// errors and report the path of the field.
class UnknownRawValue : public nlohmann::json::exception
{
public:
    UnknownRawValue(std::string_view typeName, const std::string &found)
        : nlohmann::json::exception(
              302, ("[json.exception.type_error.302] unknown " + std::string(typeName) + " text " + found).c_str())
    {
    }
};

template <typename E>
void write(nlohmann::json &j, E value)
{
    j = rawValueUtf8(value);
}

template <typename E>
E read(const nlohmann::json &j)
{
    if (j.is_string()) {
        if (auto c = fromRawValue<E>(std::string_view(j.get_ref<const std::string &>())))
            return *c;
    }
    throw UnknownRawValue(RawValueTable<E>::typeName, j.dump());
}

} // namespace RawValueJson

// Defines, in an enumeration's source, the conversion KADREL_RAW_VALUE_JSON
// declares in its header.
#define KADREL_RAW_VALUE_JSON_DEFINITIONS(E)                                          \
    void to_json(nlohmann::json &j, const E &value) { RawValueJson::write(j, value); } \
    void from_json(const nlohmann::json &j, E &value) { value = RawValueJson::read<E>(j); }
