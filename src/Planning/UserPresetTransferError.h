/*
 * Carries one failure of a preset transfer as a value: a case, plus a version or a name where that
 * case has one. New errors are made by the static factories, which leave an unused detail at 0 or
 * empty, so equality can compare all three fields whatever the case is.
 */
#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure of reading or writing a preset exchange file.
class UserPresetTransferError : public std::exception
{
public:
    // The constructor's name table is indexed by these values, so both must keep the same order.
    enum class Case { unsupportedSchema, invalidPreset, readFailed, writeFailed, invalidJSON, empty };

    static UserPresetTransferError unsupportedSchema(qint64 version);
    static UserPresetTransferError invalidPreset(const QString &trimmedName);
    static UserPresetTransferError readFailed();
    static UserPresetTransferError writeFailed();
    static UserPresetTransferError invalidJSON();
    static UserPresetTransferError empty();

    Case errorCase() const { return m_case; }
    qint64 version() const { return m_version; }          // unsupportedSchema
    const QString &presetName() const { return m_name; }  // invalidPreset

    // The text shown to the user, in the interface language.
    QString localizedMessage() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const UserPresetTransferError &a, const UserPresetTransferError &b)
    {
        return a.m_case == b.m_case && a.m_version == b.m_version && a.m_name == b.m_name;
    }

private:
    UserPresetTransferError(Case errorCase, qint64 version, QString name);

    Case m_case;
    qint64 m_version = 0;
    QString m_name;
    // Kept as a member so that the pointer from what() stays valid while the error object lives.
    std::string m_what;
};
