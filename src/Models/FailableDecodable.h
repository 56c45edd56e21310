#pragma once

#include "Models/JsonFields.h"

#include <QList>

#include <nlohmann/json.hpp>

#include <optional>

// Reads a T from one JSON element and holds nothing instead of failing. Used to
// read arrays leniently: failed elements are dropped, the others keep their order.
template <typename T>
struct FailableDecodable {
    std::optional<T> value;

    static FailableDecodable read(const nlohmann::json &j)
    {
        try {
            return {JsonFields::decode<T>(j)};
        } catch (const nlohmann::json::exception &) {
            return {std::nullopt};
        } catch (const std::exception &) {
            return {std::nullopt};
        }
    }

    // The surviving values of a JSON array. Only the array itself must be
    // right: anything but an array throws JsonFields::ReadError.
    static QList<T> readList(const nlohmann::json &array)
    {
        QList<T> out;
        if (!array.is_array())
            throw JsonFields::ReadError("", "expected an array, found " + std::string(array.type_name()));
        for (const auto &element : array) {
            if (auto v = read(element).value)
                out.append(std::move(*v));
        }
        return out;
    }
};
