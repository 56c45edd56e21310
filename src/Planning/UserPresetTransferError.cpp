/*
 * Builds the error values for preset file transfer and gives each one two texts. The six factories
 * go through one private constructor, which composes the untranslated text at once, so what() only
 * hands out a finished string. localizedMessage() works the other way: it looks up the interface
 * text on each call, from the case and the detail stored with it.
 */
#include "Planning/UserPresetTransferError.h"

#include "Localization/L10nKeys/TemplateManager.h"
#include "Localization/L10nRuntime.h"

UserPresetTransferError::UserPresetTransferError(Case errorCase, qint64 version, QString name)
    : m_case(errorCase), m_version(version), m_name(std::move(name))
{
    // Indexed by the numeric value of Case, so the order here must match the enum's declaration. A
    // case added there needs its name at the same position here, or the index picks a wrong name
    // or runs past the end.
    static const char *const names[] = {"unsupportedSchema", "invalidPreset", "readFailed",
                                        "writeFailed",       "invalidJSON",   "empty"};
    m_what = std::string("UserPresetTransferError.") + names[int(errorCase)];
    // Version 3 gives "UserPresetTransferError.unsupportedSchema(3)". The name below is read from
    // m_name because the parameter has already been moved from.
    if (errorCase == Case::unsupportedSchema)
        m_what += "(" + std::to_string(version) + ")";
    else if (errorCase == Case::invalidPreset)
        m_what += "(" + m_name.toStdString() + ")";
}

UserPresetTransferError UserPresetTransferError::unsupportedSchema(qint64 version)
{
    return {Case::unsupportedSchema, version, {}};
}

UserPresetTransferError UserPresetTransferError::invalidPreset(const QString &trimmedName)
{
    return {Case::invalidPreset, 0, trimmedName};
}

UserPresetTransferError UserPresetTransferError::readFailed()
{
    return {Case::readFailed, 0, {}};
}

UserPresetTransferError UserPresetTransferError::writeFailed()
{
    return {Case::writeFailed, 0, {}};
}

UserPresetTransferError UserPresetTransferError::invalidJSON()
{
    return {Case::invalidJSON, 0, {}};
}

UserPresetTransferError UserPresetTransferError::empty()
{
    return {Case::empty, 0, {}};
}

QString UserPresetTransferError::localizedMessage() const
{
    namespace Keys = L10nKeys::TemplateManager;
    switch (m_case) {
    case Case::unsupportedSchema: return L10nRuntime::text(Keys::unsupportedSchemaError, {m_version});
    case Case::invalidPreset: return L10nRuntime::text(Keys::invalidTemplateError, {m_name});
    case Case::readFailed: return L10nRuntime::text(Keys::readError);
    case Case::writeFailed: return L10nRuntime::text(Keys::writeError);
    case Case::invalidJSON: return L10nRuntime::text(Keys::invalidJSONError);
    case Case::empty: return L10nRuntime::text(Keys::emptyError);
    }
    return {};
}
