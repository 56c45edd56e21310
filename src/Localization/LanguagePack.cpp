/*
 * Turns the JSON bytes of a language pack into a checked LanguagePack, or throws a
 * LanguagePackError. decode() parses the bytes, looks at the format version first, reads the
 * header members and then each text through readEntry(), and hands the filled pack to validate().
 * The readers reject wrong JSON types as invalid JSON; validate() judges the values, such as ids,
 * keys and texts, once the types are known to fit.
 */
#include "Localization/LanguagePack.h"

#include "Foundation/JsonInput.h"
#include "Localization/LanguagePackError.h"
#include "Localization/LanguagePackValidator.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using nlohmann::json;

// Precondition: the value is a string, since get_ref throws the JSON library's own exception for
// other types, not a LanguagePackError.
QString toQString(const json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

// A JSON number that is a whole 64-bit integer (2 and 2.0 both count).
std::optional<qint64> wholeNumber(const json &value)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            // Unsigned values above 9223372036854775807 would not fit the signed result, so they
            // count as no number.
            if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return qint64(u);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bounds stay a little inside the 64-bit limits of about 9.223e18, because converting
        // a double outside them is undefined behaviour. 2.0 gives 2; 2.5 and 1e19 give none.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18)
            return qint64(d);
    }
    return std::nullopt;
}

// An optional text member: absent or null gives none; any other non-text fails.
std::optional<QString> optionalText(const json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw LanguagePackError::invalidJSON();
    return toQString(*it);
}

QString requiredText(const json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        throw LanguagePackError::invalidJSON();
    return toQString(*it);
}

L10nEntry readEntry(const json &value)
{
    if (value.is_string())
        return L10nEntry::text(toQString(value));
    if (!value.is_object())
        throw LanguagePackError::invalidJSON();
    // Only the other form is required: an object with just a one member fails, and members with
    // unlisted names are ignored.
    L10nPluralForms forms;
    forms.zero = optionalText(value, "zero");
    forms.one = optionalText(value, "one");
    forms.two = optionalText(value, "two");
    forms.few = optionalText(value, "few");
    forms.many = optionalText(value, "many");
    forms.other = requiredText(value, "other");
    return L10nEntry::plural(std::move(forms));
}

// The checks every pack passes, built-in or not: throws the first
// LanguagePackError met.
void validate(const LanguagePack &pack)
{
    if (pack.schemaVersion != 1)
        throw LanguagePackError::unsupportedSchema(pack.schemaVersion);
    if (!LanguagePackValidator::isValidID(pack.id))
        throw LanguagePackError::invalidID(pack.id);
    if (LanguagePackValidator::isReservedID(pack.id) && !pack.isBuiltIn())
        throw LanguagePackError::reservedID(pack.id);
    if (pack.name.trimmed().isEmpty())
        throw LanguagePackError::missingName();
    if (pack.strings.isEmpty())
        throw LanguagePackError::emptyStrings();
    // An empty base language passes as if none were named.
    if (pack.baseLanguage && !pack.baseLanguage->isEmpty()) {
        if (!LanguagePackValidator::isValidID(*pack.baseLanguage))
            throw LanguagePackError::invalidID(*pack.baseLanguage);
        if (*pack.baseLanguage == pack.id)
            throw LanguagePackError::invalidBaseLanguage(*pack.baseLanguage);
    }
    for (auto it = pack.strings.constBegin(); it != pack.strings.constEnd(); ++it) {
        if (!LanguagePackValidator::isValidKey(it.key()))
            throw LanguagePackError::invalidKey(it.key());
        if (!LanguagePackValidator::isValid(it.value()))
            throw LanguagePackError::invalidValue(it.key());
    }
}

} // namespace

LanguagePack LanguagePack::decode(const QByteArray &data, const Source &source)
{
    json root = JsonInput::parseOrDiscarded(data);

    // A file of another format version is named as such even when the rest of
    // it is not a pack of this version.
    if (root.is_object()) {
        // 2 or 2.0 here throws unsupportedSchema(2) even if id or strings is missing. An absent,
        // null or non-whole version falls through to the checks below and ends as invalid JSON.
        const auto it = root.find("schemaVersion");
        if (it != root.end() && !it->is_null()) {
            if (const auto version = wholeNumber(*it); version && *version != 1)
                throw LanguagePackError::unsupportedSchema(*version);
        }
    }

    if (!root.is_object())
        throw LanguagePackError::invalidJSON();

    LanguagePack pack;
    const auto schema = root.find("schemaVersion");
    if (schema == root.end())
        throw LanguagePackError::invalidJSON();
    const auto version = wholeNumber(*schema);
    if (!version)
        throw LanguagePackError::invalidJSON();
    pack.schemaVersion = *version;
    pack.id = requiredText(root, "id");
    pack.name = requiredText(root, "name");
    // An absent version keeps the default 1.0.0, while an empty or blank one replaces it with an
    // empty string.
    if (const auto v = optionalText(root, "version"))
        pack.version = v->trimmed();
    if (const auto a = optionalText(root, "author"))
        pack.author = a->trimmed();
    if (const auto b = optionalText(root, "baseLanguage"))
        pack.baseLanguage = b->trimmed();

    const auto strings = root.find("strings");
    if (strings == root.end() || !strings->is_object())
        throw LanguagePackError::invalidJSON();
    pack.strings.reserve(qsizetype(strings->size()));
    for (auto it = strings->begin(); it != strings->end(); ++it)
        pack.strings.insert(QString::fromStdString(it.key()), readEntry(it.value()));
    // Set before validate(), which lets only a built-in pack use a reserved id; the default source
    // is built-in, so a late assignment would let an imported pack through that check.
    pack.source = source;

    validate(pack);
    return pack;
}

QString LanguagePack::identityDescription() const
{
    if (name == id)
        return name;
    return name + QStringLiteral(" \u00B7 ") + id;
}
