#pragma once

#include "Localization/LanguagePackError.h"

#include <QString>

#include <optional>

// A user pack file that was rejected, with why. A pack error's message is
// produced when it is read, so it follows the interface language in effect
// then (also for issues found before the localization store existed).
class LanguagePackIssue
{
public:
    LanguagePackIssue(QString fileName, LanguagePackError error)
        : m_fileName(std::move(fileName)), m_error(std::move(error))
    {
    }
    // A failure that is not a pack error: the system's own description.
    LanguagePackIssue(QString fileName, QString systemMessage)
        : m_fileName(std::move(fileName)), m_systemMessage(std::move(systemMessage))
    {
    }

    // The file's name, which is also the issue's identity.
    const QString &fileName() const { return m_fileName; }
    const QString &id() const { return m_fileName; }
    QString message() const { return m_error ? m_error->localizedMessage() : m_systemMessage; }
    // The pack error behind the issue, when it is one.
    const std::optional<LanguagePackError> &error() const { return m_error; }

    friend bool operator==(const LanguagePackIssue &a, const LanguagePackIssue &b)
    {
        return a.m_fileName == b.m_fileName && a.message() == b.message();
    }

private:
    QString m_fileName;
    std::optional<LanguagePackError> m_error;
    QString m_systemMessage;
};
