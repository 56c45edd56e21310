#pragma once

#include <QString>

#include <exception>
#include <string>
#include <variant>

// A failure of reading, checking, importing or deleting a language pack. The
// message is made from the interface texts each time it is asked for.
class LanguagePackError : public std::exception
{
public:
    enum class Case {
        unsupportedSchema,
        invalidID,
        reservedID,
        invalidKey,
        invalidValue,
        invalidBaseLanguage,
        invalidFileName,
        duplicateID,
        unreadable,
        invalidJSON,
        missingName,
        emptyStrings,
        tooLarge,
        deleteBuiltIn,
        deleteFailed,
        writeFailed,
    };

    static LanguagePackError unsupportedSchema(qint64 version) { return LanguagePackError(Case::unsupportedSchema, version); }
    static LanguagePackError invalidID(const QString &id) { return LanguagePackError(Case::invalidID, id); }
    static LanguagePackError reservedID(const QString &id) { return LanguagePackError(Case::reservedID, id); }
    static LanguagePackError invalidKey(const QString &key) { return LanguagePackError(Case::invalidKey, key); }
    static LanguagePackError invalidValue(const QString &key) { return LanguagePackError(Case::invalidValue, key); }
    static LanguagePackError invalidBaseLanguage(const QString &base) { return LanguagePackError(Case::invalidBaseLanguage, base); }
    // `expected` is the file name the pack must have ("<id>.json").
    static LanguagePackError invalidFileName(const QString &expected) { return LanguagePackError(Case::invalidFileName, expected); }
    static LanguagePackError duplicateID(const QString &id) { return LanguagePackError(Case::duplicateID, id); }
    static LanguagePackError unreadable() { return LanguagePackError(Case::unreadable); }
    static LanguagePackError invalidJSON() { return LanguagePackError(Case::invalidJSON); }
    static LanguagePackError missingName() { return LanguagePackError(Case::missingName); }
    static LanguagePackError emptyStrings() { return LanguagePackError(Case::emptyStrings); }
    static LanguagePackError tooLarge() { return LanguagePackError(Case::tooLarge); }
    static LanguagePackError deleteBuiltIn() { return LanguagePackError(Case::deleteBuiltIn); }
    static LanguagePackError deleteFailed() { return LanguagePackError(Case::deleteFailed); }
    // `reason`: the system's words for why the file could not be written
    // ("The disk is full."), added after the text; empty when there are none.
    static LanguagePackError writeFailed(const QString &reason = {})
    {
        return reason.isEmpty() ? LanguagePackError(Case::writeFailed) : LanguagePackError(Case::writeFailed, reason);
    }

    Case errorCase() const { return m_case; }
    // The text payload (id, key, base language, expected file name or a write's
    // reason); empty for other cases.
    QString textPayload() const;

    // The message in the current interface language: the case's text with its
    // payload formatted in, or the plain text for a case without payload.
    QString localizedMessage() const;
    const char *what() const noexcept override;

    static const char *caseName(Case c);

    friend bool operator==(const LanguagePackError &a, const LanguagePackError &b)
    {
        return a.m_case == b.m_case && a.m_payload == b.m_payload;
    }

private:
    using Payload = std::variant<std::monostate, qint64, QString>;
    explicit LanguagePackError(Case c, Payload payload = {}) : m_case(c), m_payload(std::move(payload)) {}

    Case m_case;
    Payload m_payload;
    mutable std::string m_whatBuffer;
};
