/*
 * Turns a pack failure into text: the case picks an interface-text key and the payload decides how
 * that text is completed. Nothing translated is stored at construction, so localizedMessage() and
 * what() both follow the language in effect when they are called. If building the message throws,
 * what() falls back to the untranslated case name.
 */
#include "Localization/LanguagePackError.h"

#include "Localization/L10nKeys/LanguageError.h"
#include "Localization/L10nRuntime.h"

namespace {

// The switch names every case and has no default, so a compiler that checks enum switches can
// report a newly added one; the return after it serves values outside the enumeration.
const L10nKey &keyFor(LanguagePackError::Case c)
{
    using C = LanguagePackError::Case;
    namespace K = L10nKeys::LanguageError;
    switch (c) {
    case C::unsupportedSchema: return K::unsupportedSchema;
    case C::invalidID: return K::invalidID;
    case C::reservedID: return K::reservedID;
    case C::invalidKey: return K::invalidKey;
    case C::invalidValue: return K::invalidValue;
    case C::invalidBaseLanguage: return K::invalidBaseLanguage;
    case C::invalidFileName: return K::invalidFileName;
    case C::duplicateID: return K::duplicateID;
    case C::unreadable: return K::unreadable;
    case C::invalidJSON: return K::invalidJSON;
    case C::missingName: return K::missingName;
    case C::emptyStrings: return K::emptyStrings;
    case C::tooLarge: return K::tooLarge;
    case C::deleteBuiltIn: return K::deleteBuiltIn;
    case C::deleteFailed: return K::deleteFailed;
    case C::writeFailed: return K::writeFailed;
    }
    return K::unreadable;
}

} // namespace

QString LanguagePackError::textPayload() const
{
    // get_if gives null for another alternative, so a schema version, held as qint64, yields an
    // empty text here.
    if (const auto *text = std::get_if<QString>(&m_payload))
        return *text;
    return {};
}

// Read from the runtime snapshot, which the localization store republishes on
// every change of language or packs: it holds exactly what the store resolves,
// works on any thread, and also serves a message asked for while the store is
// still being created.
QString LanguagePackError::localizedMessage() const
{
    const L10nKey &key = keyFor(m_case);
    // Must come before the payload checks: the reason is appended after a space, whereas the
    // QString branch below would pass it as a format argument.
    if (m_case == Case::writeFailed) {
        const QString reason = textPayload();
        return reason.isEmpty() ? L10nRuntime::text(key) : L10nRuntime::text(key) + QLatin1Char(' ') + reason;
    }
    if (const auto *version = std::get_if<qint64>(&m_payload))
        return L10nRuntime::text(key, {*version});
    if (const auto *text = std::get_if<QString>(&m_payload))
        return L10nRuntime::text(key, {*text});
    return L10nRuntime::text(key);
}

// The text lives in a member because the caller gets a bare pointer; the next what() on the same
// object rewrites the buffer and ends that pointer's validity.
const char *LanguagePackError::what() const noexcept
{
    try {
        m_whatBuffer = localizedMessage().toStdString();
    } catch (...) {
        m_whatBuffer = caseName(m_case);
    }
    return m_whatBuffer.c_str();
}

const char *LanguagePackError::caseName(Case c)
{
    using C = Case;
    switch (c) {
    case C::unsupportedSchema: return "unsupportedSchema";
    case C::invalidID: return "invalidID";
    case C::reservedID: return "reservedID";
    case C::invalidKey: return "invalidKey";
    case C::invalidValue: return "invalidValue";
    case C::invalidBaseLanguage: return "invalidBaseLanguage";
    case C::invalidFileName: return "invalidFileName";
    case C::duplicateID: return "duplicateID";
    case C::unreadable: return "unreadable";
    case C::invalidJSON: return "invalidJSON";
    case C::missingName: return "missingName";
    case C::emptyStrings: return "emptyStrings";
    case C::tooLarge: return "tooLarge";
    case C::deleteBuiltIn: return "deleteBuiltIn";
    case C::deleteFailed: return "deleteFailed";
    case C::writeFailed: return "writeFailed";
    }
    return "unknown";
}
