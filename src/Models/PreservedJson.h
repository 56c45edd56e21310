#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>

// A JSON value kept whole, to be written back exactly as it was read, in a
// record whose header only names it: the header needs no more than the JSON
// library's names. A plain value: equal when the values are equal.
class PreservedJson
{
public:
    // Implicit, so that a record keeps a value as it would the JSON itself.
    PreservedJson(const nlohmann::json &value);

    const nlohmann::json &value() const { return *m_value; }

    friend bool operator==(const PreservedJson &a, const PreservedJson &b);

private:
    // Never changed once made, so copies may share it.
    std::shared_ptr<const nlohmann::json> m_value;
};
