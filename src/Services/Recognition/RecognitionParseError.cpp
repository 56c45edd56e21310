/*
 * Builds the parse errors and turns them into text. A factory stores the case with one or two
 * strings, errorDescription() picks the localised message for that case, and what() hands the same
 * text to code that knows only std::exception.
 */
#include "Services/Recognition/RecognitionParseError.h"

#include "Foundation/ErrorTextExcerpt.h"
#include "Localization/L10nKeys/Recognition.h"
#include "Localization/L10nRuntime.h"

RecognitionParseError RecognitionParseError::unsupportedEnvelopeSchema(const QString &schema)
{
    return RecognitionParseError(Case::unsupportedEnvelopeSchema, schema);
}

RecognitionParseError RecognitionParseError::unsupportedProvider(const QString &provider, const QString &schema)
{
    return RecognitionParseError(Case::unsupportedProvider, provider, schema);
}

RecognitionParseError RecognitionParseError::malformedBody(const QString &detail)
{
    return RecognitionParseError(Case::malformedBody, detail);
}

RecognitionParseError RecognitionParseError::unexpectedStatus(const QString &statusCode)
{
    return RecognitionParseError(Case::unexpectedStatus, statusCode);
}

QString RecognitionParseError::errorDescription() const
{
    namespace K = L10nKeys::Recognition;
    // The schema, provider and status are the answer's own words, of any length.
    using ErrorTextExcerpt::of;
    switch (m_case) {
    case Case::unsupportedEnvelopeSchema: return L10nRuntime::text(K::unsupportedEnvelopeSchema, {of(m_first)});
    case Case::unsupportedProvider: return L10nRuntime::text(K::unsupportedProvider, {of(m_first), of(m_second)});
    // The detail goes in uncut, unlike the texts of the other cases.
    case Case::malformedBody: return L10nRuntime::text(K::malformedBody, {m_first});
    case Case::unexpectedStatus: return L10nRuntime::text(K::unexpectedStatus, {of(m_first)});
    }
    return {};
}

const char *RecognitionParseError::what() const noexcept
{
    // The text is kept in a member because the returned pointer must outlive this call; it stays
    // valid until the next what() on this object or the object's end.
    m_whatBuffer = errorDescription().toStdString();
    return m_whatBuffer.c_str();
}
