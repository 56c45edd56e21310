#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// A JSON value of any shape, kept so that free-form parts of a record can be
// read and written back unchanged. A plain value: copies are independent.
// Every JSON number is held as a double; there are no integer, date or byte
// cases. Equality is structural (same case, equal payloads); numbers compare as
// IEEE doubles, so a NaN is equal to nothing, not even itself.
class JSONValue
{
public:
    enum class Case { string, number, bool_, object, array, null };

    using Object = std::map<QString, JSONValue>;
    using Array = std::vector<JSONValue>;

    // null
    JSONValue();
    JSONValue(const JSONValue &other);
    JSONValue(JSONValue &&other) noexcept;
    JSONValue &operator=(const JSONValue &other);
    JSONValue &operator=(JSONValue &&other) noexcept;
    ~JSONValue();

    static JSONValue string(QString text);
    static JSONValue number(double value);
    static JSONValue bool_(bool value);
    static JSONValue object(Object members);
    static JSONValue array(Array elements);
    static JSONValue null();

    Case valueCase() const;
    bool isNull() const { return valueCase() == Case::null; }

    // The payload when the value is of that case, else none / nullptr.
    const QString *asString() const;
    std::optional<double> asNumber() const;
    std::optional<bool> asBool() const;
    const Object *asObject() const;
    const Array *asArray() const;

    // Reads any JSON document: null as null, true/false as bool, every number
    // (integer or not) as number, texts, arrays and objects recursively; a
    // binary or discarded value reads as null. Arrays and objects nested deeper
    // than JsonInput::maxDepth throw JsonFields::ReadError (a
    // nlohmann::json::exception), so no step over a value recurses without bound.
    static JSONValue fromJson(const nlohmann::json &json);

    // Writes the value as JSON. A whole number that a double holds exactly (up
    // to 2^53) is written as an integer, so 1.0 reads back as 1 in the text.
    // Throws JsonWriteError naming the path (for example "$.a[2]") of a NaN or
    // infinite number, which JSON cannot hold, and of nesting deeper than
    // JsonInput::maxDepth.
    nlohmann::json toJson() const;

    friend bool operator==(const JSONValue &a, const JSONValue &b);
    friend bool operator!=(const JSONValue &a, const JSONValue &b) { return !(a == b); }

private:
    static JSONValue fromJsonAt(const nlohmann::json &json, int depth);

    // Objects and arrays sit behind a pointer so the value can contain itself;
    // copying copies deeply.
    template <typename T>
    struct Box {
        std::unique_ptr<T> pointer;
    };

    using Storage = std::variant<QString, double, bool, Box<Object>, Box<Array>, std::monostate>;
    Storage m_storage;
};

// nlohmann::json conversions: `nlohmann::json j = value;` and `j.get<JSONValue>()`.
void to_json(nlohmann::json &json, const JSONValue &value);
void from_json(const nlohmann::json &json, JSONValue &value);
