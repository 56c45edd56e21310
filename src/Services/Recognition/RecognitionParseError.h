#pragma once

#include <QString>

#include <exception>
#include <string>

// Why a raw recognition result could not become a subtitle document.
class RecognitionParseError : public std::exception
{
public:
    enum class Case { unsupportedEnvelopeSchema, unsupportedProvider, malformedBody, unexpectedStatus };

    static RecognitionParseError unsupportedEnvelopeSchema(const QString &schema);
    static RecognitionParseError unsupportedProvider(const QString &provider, const QString &schema);
    static RecognitionParseError malformedBody(const QString &detail);
    static RecognitionParseError unexpectedStatus(const QString &statusCode);

    Case errorCase() const { return m_case; }
    // The schema, provider, detail or status code; `second` is the answer format
    // of unsupportedProvider.
    const QString &first() const { return m_first; }
    const QString &second() const { return m_second; }

    // The localised text, usable off the interface thread.
    QString errorDescription() const;
    const char *what() const noexcept override;

    bool operator==(const RecognitionParseError &other) const
    {
        return m_case == other.m_case && m_first == other.m_first && m_second == other.m_second;
    }

private:
    RecognitionParseError(Case c, QString first, QString second = {})
        : m_case(c), m_first(std::move(first)), m_second(std::move(second))
    {
    }

    Case m_case;
    QString m_first;
    QString m_second;
    mutable std::string m_whatBuffer;
};
