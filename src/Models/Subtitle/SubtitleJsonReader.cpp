/*
 * Reads single values out of parsed JSON and reports failures as a SubtitleDecodingError with the
 * path to the value. The plain readers check and convert a value they are given, required and
 * member look up a key, and the opt functions join both steps. Plain readers take the full path of
 * their value, while required and the opt functions take the path of the enclosing object. Call
 * requireObject before a lookup: find on an array simply finds nothing, so a wrong type would look
 * like missing members.
 */
#include "Models/Subtitle/SubtitleJsonReader.h"

#include "Foundation/ErrorTextExcerpt.h"
#include "Foundation/Iso8601WholeSeconds.h"
#include "Foundation/JsonInput.h"
#include "Models/JsonFields.h"

#include <nlohmann/json.hpp>

namespace SubtitleJsonReader {

namespace {

// Wording for messages only. The three number types share one phrase, so integer explains a number
// it cannot use in its own message.
QString typeName(const nlohmann::json &j)
{
    switch (j.type()) {
    case nlohmann::json::value_t::null: return QStringLiteral("null");
    case nlohmann::json::value_t::boolean: return QStringLiteral("a boolean");
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return QStringLiteral("a number");
    case nlohmann::json::value_t::string: return QStringLiteral("a string");
    case nlohmann::json::value_t::array: return QStringLiteral("an array");
    case nlohmann::json::value_t::object: return QStringLiteral("an object");
    default: return QStringLiteral("an unsupported value");
    }
}

} // namespace

// Unreadable bytes are reported with an empty path, meaning the top of the document, so callers
// meet the same error type for bad bytes and bad members.
nlohmann::json parse(const QByteArray &bytes)
{
    try {
        return JsonInput::parse(bytes);
    } catch (const nlohmann::json::exception &e) {
        throw SubtitleDecodingError(SubtitleDecodingError::Kind::dataCorrupted, {},
                                    QStringLiteral("the data is not valid JSON (%1)").arg(QString::fromUtf8(e.what())));
    }
}

// Does not return. The readers below rely on that, as they use the value right after their check.
void typeMismatch(const Path &path, const char *expected, const nlohmann::json &found)
{
    throw SubtitleDecodingError(SubtitleDecodingError::Kind::typeMismatch, path,
                                QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), typeName(found)));
}

void requireObject(const nlohmann::json &j, const Path &path)
{
    if (!j.is_object())
        typeMismatch(path, "an object", j);
}

// Treats null like a missing member, for callers that have a default; required tells the two
// apart. The pointer leads into object and must not outlive it.
const nlohmann::json *member(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString string(const nlohmann::json &j, const Path &path)
{
    // This check has to come first: for another type, get_ref would throw nlohmann's own error,
    // which has no path.
    if (!j.is_string())
        typeMismatch(path, "a string", j);
    return JsonInput::text(j.get_ref<const std::string &>());
}

qint64 integer(const nlohmann::json &j, const Path &path)
{
    // Numbers of every sort pass here. One that decode then refuses is reported as dataCorrupted
    // with the number in the message, while a string or a boolean is a typeMismatch.
    if (!j.is_number())
        typeMismatch(path, "an integer", j);
    try {
        return JsonFields::decode<qint64>(j);
    } catch (const JsonFields::ReadError &) {
        throw SubtitleDecodingError(SubtitleDecodingError::Kind::dataCorrupted, path,
                                    QStringLiteral("the number %1 is not a 64-bit integer")
                                        .arg(QString::fromStdString(j.dump())));
    }
}

double number(const nlohmann::json &j, const Path &path)
{
    // Whole numbers are accepted as well: 1 reads as 1.0.
    if (!j.is_number())
        typeMismatch(path, "a number", j);
    return j.get<double>();
}

bool boolean(const nlohmann::json &j, const Path &path)
{
    if (!j.is_boolean())
        typeMismatch(path, "a boolean", j);
    return j.get<bool>();
}

QDateTime date(const nlohmann::json &j, const Path &path)
{
    // A value that is not a string fails here as a typeMismatch; a string in the wrong form fails
    // below as dataCorrupted. A text ending in +01:00 is refused without asking the parser.
    const QString text = string(j, path);
    // Our own writer always gives UTC with a "Z"; offsets and fractions are refused.
    const auto parsed = text.endsWith(QLatin1Char('Z')) ? Iso8601WholeSeconds::parse(text) : std::nullopt;
    if (!parsed)
        throw SubtitleDecodingError(SubtitleDecodingError::Kind::dataCorrupted, path,
                                    QStringLiteral("the date \"%1\" is not in the form YYYY-MM-DDTHH:MM:SSZ")
                                        .arg(ErrorTextExcerpt::of(text)));
    return *parsed;
}

JSONValue anyValue(const nlohmann::json &j, const Path &path)
{
    // Binary and discarded values have no form in JSON text, so they are refused before the
    // conversion.
    if (j.is_binary() || j.is_discarded())
        throw SubtitleDecodingError(SubtitleDecodingError::Kind::dataCorrupted, path,
                                    QStringLiteral("unsupported JSON value"));
    // Conversion errors gain the path here. SubtitleDocument::fromJson drops an extra top-level
    // member on such an error, but lets it fail the read for annotations and explicit extensions.
    try {
        return JSONValue::fromJson(j);
    } catch (const nlohmann::json::exception &e) {
        throw SubtitleDecodingError(SubtitleDecodingError::Kind::dataCorrupted, path, QString::fromUtf8(e.what()));
    }
}

// Tells a missing key from a null one: for "id", {} gives keyNotFound and {"id": null} gives
// valueNotFound, both with id added to the path. The result refers into object and is valid only
// as long as that is.
const nlohmann::json &required(const nlohmann::json &object, const char *key, const Path &path)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw SubtitleDecodingError(SubtitleDecodingError::Kind::keyNotFound, path + Path{QString::fromUtf8(key)},
                                    QStringLiteral("no value for the key \"%1\"").arg(QString::fromUtf8(key)));
    if (it->is_null())
        throw SubtitleDecodingError(SubtitleDecodingError::Kind::valueNotFound, path + Path{QString::fromUtf8(key)},
                                    QStringLiteral("expected a value but found null"));
    return *it;
}

// An absent member gives no value, but one of the wrong type still throws from the reader. The
// four functions below follow the same pattern.
std::optional<QString> optString(const nlohmann::json &object, const char *key, const Path &path)
{
    return optional<QString>(object, key, path, [](const nlohmann::json &j, const Path &p) { return string(j, p); });
}

std::optional<qint64> optInteger(const nlohmann::json &object, const char *key, const Path &path)
{
    return optional<qint64>(object, key, path, [](const nlohmann::json &j, const Path &p) { return integer(j, p); });
}

std::optional<double> optNumber(const nlohmann::json &object, const char *key, const Path &path)
{
    return optional<double>(object, key, path, [](const nlohmann::json &j, const Path &p) { return number(j, p); });
}

std::optional<bool> optBoolean(const nlohmann::json &object, const char *key, const Path &path)
{
    return optional<bool>(object, key, path, [](const nlohmann::json &j, const Path &p) { return boolean(j, p); });
}

// A malformed date throws instead of counting as unset, so the fallback to the current time in
// readSource does not hide it.
std::optional<QDateTime> optDate(const nlohmann::json &object, const char *key, const Path &path)
{
    return optional<QDateTime>(object, key, path, [](const nlohmann::json &j, const Path &p) { return date(j, p); });
}

} // namespace SubtitleJsonReader
