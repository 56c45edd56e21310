/*
 * Builds, copies, compares and converts a recursive JSON value held in a variant. The variant's
 * index doubles as the Case number, so the order of Storage, the order of Case and the numbered
 * emplace and get calls here must change together. Reading and writing walk the tree with a depth
 * counter that starts at 0 at the root and throw when a container sits too deep. Containers are
 * owned through a pointer that is expected never to be null, which the moves preserve by resetting
 * their source.
 */
#include "Models/JSONValue.h"

#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace {

// Canonically equivalent texts (for example a precomposed é and e followed by a
// combining accent) are the same text.
bool sameText(const QString &a, const QString &b)
{
    // Exact equality is tried first because normalizing builds two new strings.
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

// Above this limit neighbouring doubles are more than 1 apart, so a whole double may be a rounded
// integer; toJsonAt leaves such numbers in floating point.
constexpr double kLargestExactInteger = 9007199254740992.0; // 2^53

} // namespace

// Index 5 is named explicitly because a default-constructed variant would take its first
// alternative, an empty string.
JSONValue::JSONValue()
    : m_storage(std::in_place_index<5>)
{
}

// The boxes hold unique_ptr, so the variant cannot be copied directly. The two container cases
// allocate a new Object or Array, whose copy runs this constructor again for its children.
JSONValue::JSONValue(const JSONValue &other)
{
    switch (other.valueCase()) {
    case Case::string:
        m_storage.emplace<0>(std::get<0>(other.m_storage));
        break;
    case Case::number:
        m_storage.emplace<1>(std::get<1>(other.m_storage));
        break;
    case Case::bool_:
        m_storage.emplace<2>(std::get<2>(other.m_storage));
        break;
    case Case::object:
        m_storage.emplace<3>(Box<Object>{std::make_unique<Object>(*std::get<3>(other.m_storage).pointer)});
        break;
    case Case::array:
        m_storage.emplace<4>(Box<Array>{std::make_unique<Array>(*std::get<4>(other.m_storage).pointer)});
        break;
    case Case::null:
        m_storage.emplace<5>();
        break;
    }
}

// A moved-from value is null, so an object or array box is never empty.
JSONValue::JSONValue(JSONValue &&other) noexcept
    : m_storage(std::move(other.m_storage))
{
    // Moving a variant keeps the source's index and leaves a null pointer in its box. Without this
    // reset the source would still report object or array, and copying it would dereference null.
    other.m_storage.emplace<5>();
}

JSONValue &JSONValue::operator=(const JSONValue &other)
{
    if (this != &other) {
        // The copy is complete before the old storage goes, so a failed allocation leaves this
        // value as it was, and assigning a value from one of its own children works.
        JSONValue copy(other);
        m_storage = std::move(copy.m_storage);
    }
    return *this;
}

JSONValue &JSONValue::operator=(JSONValue &&other) noexcept
{
    // Without the self check, the reset below would turn a value moved onto itself into null.
    if (this != &other) {
        m_storage = std::move(other.m_storage);
        other.m_storage.emplace<5>();
    }
    return *this;
}

JSONValue::~JSONValue() = default;

JSONValue JSONValue::string(QString text)
{
    JSONValue value;
    value.m_storage.emplace<0>(std::move(text));
    return value;
}

JSONValue JSONValue::number(double number)
{
    JSONValue value;
    value.m_storage.emplace<1>(number);
    return value;
}

JSONValue JSONValue::bool_(bool flag)
{
    JSONValue value;
    value.m_storage.emplace<2>(flag);
    return value;
}

JSONValue JSONValue::object(Object members)
{
    JSONValue value;
    // The box is filled in the same step that selects the alternative; the copy constructor
    // dereferences it unchecked.
    value.m_storage.emplace<3>(Box<Object>{std::make_unique<Object>(std::move(members))});
    return value;
}

JSONValue JSONValue::array(Array elements)
{
    JSONValue value;
    value.m_storage.emplace<4>(Box<Array>{std::make_unique<Array>(std::move(elements))});
    return value;
}

JSONValue JSONValue::null()
{
    return JSONValue();
}

JSONValue::Case JSONValue::valueCase() const
{
    // Index 3, for example, is Case::object because both lists put it fourth.
    return static_cast<Case>(m_storage.index());
}

const QString *JSONValue::asString() const
{
    return std::get_if<0>(&m_storage);
}

std::optional<double> JSONValue::asNumber() const
{
    if (const double *number = std::get_if<1>(&m_storage))
        return *number;
    return std::nullopt;
}

std::optional<bool> JSONValue::asBool() const
{
    if (const bool *flag = std::get_if<2>(&m_storage))
        return *flag;
    return std::nullopt;
}

const JSONValue::Object *JSONValue::asObject() const
{
    // The returned pointer refers to storage owned by this value, so it must not be used after the
    // value is assigned to, moved from or destroyed.
    if (const auto *box = std::get_if<3>(&m_storage))
        return box->pointer.get();
    return nullptr;
}

const JSONValue::Array *JSONValue::asArray() const
{
    if (const auto *box = std::get_if<4>(&m_storage))
        return box->pointer.get();
    return nullptr;
}

namespace {

// Values come from files of outside origin; every step over them recurses, so
// both conversions stop where the JSON reader stops (JsonInput::maxDepth).
[[noreturn]] void throwTooDeep()
{
    // The conversion tracks no path while reading, so it is left empty here; an enclosing
    // JsonFields::withPath puts the field's name in front.
    throw JsonFields::ReadError("", "arrays and objects nested deeper than "
                                        + std::to_string(JsonInput::maxDepth) + " levels");
}

} // namespace

JSONValue JSONValue::fromJson(const nlohmann::json &json)
{
    return fromJsonAt(json, 0);
}

JSONValue JSONValue::fromJsonAt(const nlohmann::json &json, int depth)
{
    switch (json.type()) {
    case nlohmann::json::value_t::boolean:
        return bool_(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
        // Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
        return number(static_cast<double>(json.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned:
        return number(static_cast<double>(json.get<std::uint64_t>()));
    case nlohmann::json::value_t::number_float:
        return number(json.get<double>());
    case nlohmann::json::value_t::string:
        return string(QString::fromStdString(json.get_ref<const std::string &>()));
    case nlohmann::json::value_t::array: {
        // Only containers are checked, before any child is visited, so a scalar may sit one level
        // below the deepest container. If the limit were 3, [[[1]]] would pass and [[[[]]]] would
        // throw at its fourth array, which has depth 3.
        if (depth >= JsonInput::maxDepth)
            throwTooDeep();
        Array elements;
        elements.reserve(json.size());
        for (const auto &element : json)
            elements.push_back(fromJsonAt(element, depth + 1));
        return array(std::move(elements));
    }
    case nlohmann::json::value_t::object: {
        if (depth >= JsonInput::maxDepth)
            throwTooDeep();
        Object members;
        // If two keys decode to the same QString, the later member replaces the earlier one.
        for (auto it = json.begin(); it != json.end(); ++it)
            members.insert_or_assign(QString::fromStdString(it.key()), fromJsonAt(it.value(), depth + 1));
        return object(std::move(members));
    }
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    return null();
}

namespace {

// The path serves only the error messages. Each level appends ".key" or "[index]" to its parent's
// path, so the second element of member a is "$.a[1]".
nlohmann::json toJsonAt(const JSONValue &value, const std::string &path, int depth)
{
    const JSONValue::Case valueCase = value.valueCase();
    // The same limit as in fromJsonAt, so nesting accepted for writing is also accepted when read
    // back.
    if ((valueCase == JSONValue::Case::object || valueCase == JSONValue::Case::array) && depth >= JsonInput::maxDepth)
        throw JsonWriteError(QStringLiteral("arrays and objects nested deeper than %1 levels at %2")
                                 .arg(JsonInput::maxDepth)
                                 .arg(QString::fromStdString(path)));
    switch (value.valueCase()) {
    case JSONValue::Case::string:
        return value.asString()->toStdString();
    case JSONValue::Case::number: {
        const double number = *value.asNumber();
        // The library would write NaN or infinity as null when dumping, silently changing the
        // value, so it is refused here.
        if (!std::isfinite(number))
            throw JsonWriteError(QStringLiteral("non-finite number at %1").arg(QString::fromStdString(path)));
        // Whole numbers are written without ".0"; -0 keeps its sign as a double.
        const bool negativeZero = number == 0 && std::signbit(number);
        // The size bound also keeps the cast within 64 bits: 1e300 is whole but stays a double.
        // 3.0 becomes 3, and 0.5 fails the trunc test and stays 0.5.
        if (number == std::trunc(number) && std::fabs(number) <= kLargestExactInteger && !negativeZero)
            return static_cast<std::int64_t>(number);
        return number;
    }
    case JSONValue::Case::bool_:
        return *value.asBool();
    case JSONValue::Case::object: {
        nlohmann::json json = nlohmann::json::object();
        for (const auto &[key, member] : *value.asObject())
            json[key.toStdString()] = toJsonAt(member, path + "." + key.toStdString(), depth + 1);
        return json;
    }
    case JSONValue::Case::array: {
        nlohmann::json json = nlohmann::json::array();
        std::size_t index = 0;
        for (const auto &element : *value.asArray())
            json.push_back(toJsonAt(element, path + "[" + std::to_string(index++) + "]", depth + 1));
        return json;
    }
    case JSONValue::Case::null:
        break;
    }
    return nullptr;
}

} // namespace

nlohmann::json JSONValue::toJson() const
{
    return toJsonAt(*this, "$", 0);
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    // No conversion between cases takes place: the text "1" and the number 1 differ. Past this
    // check both values have the same case, so the dereferences below are valid for both.
    if (a.valueCase() != b.valueCase())
        return false;
    switch (a.valueCase()) {
    case JSONValue::Case::string:
        return sameText(*a.asString(), *b.asString());
    case JSONValue::Case::number:
        return *a.asNumber() == *b.asNumber();
    case JSONValue::Case::bool_:
        return *a.asBool() == *b.asBool();
    case JSONValue::Case::object: {
        const auto &left = *a.asObject();
        const auto &right = *b.asObject();
        if (left.size() != right.size())
            return false;
        for (const auto &[key, member] : left) {
            auto it = right.find(key);
            if (it == right.end()) {
                // The map finds keys by exact text, so a canonically equivalent spelling is missed
                // by find(). This scan looks for one, at a cost linear in the object's size for
                // each key not found exactly.
                for (it = right.begin(); it != right.end(); ++it) {
                    if (sameText(it->first, key))
                        break;
                }
                if (it == right.end())
                    return false;
            }
            if (!(member == it->second))
                return false;
        }
        return true;
    }
    case JSONValue::Case::array:
        // Vector equality compares sizes, then elements in order, coming back to this operator for
        // each pair.
        return *a.asArray() == *b.asArray();
    case JSONValue::Case::null:
        return true;
    }
    return false;
}

void to_json(nlohmann::json &json, const JSONValue &value)
{
    // toJson() finishes before the assignment, so when it throws JsonWriteError the target json
    // keeps its old content.
    json = value.toJson();
}

void from_json(const nlohmann::json &json, JSONValue &value)
{
    value = JSONValue::fromJson(json);
}
