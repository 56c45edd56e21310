/*
 * Pure yes-or-no checks on ids, keys and entries; none of them throws a pack error itself, so the
 * caller chooses the failure to report.
 */
#include "Localization/LanguagePackValidator.h"

#include "Localization/LanguagePackCatalog.h"

#include <QRegularExpression>

namespace LanguagePackValidator {

// Anchored at the very start and end of the text: a trailing line break does
// not slip through as it would with a plain "$".
bool isValidID(const QString &id)
{
    // "pt-BR" passes; "e" (one letter) and "pt_BR" (underscore) do not.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*")));
    return re.match(id).hasMatch();
}

bool isReservedID(const QString &id)
{
    for (const QString &reserved : LanguagePackCatalog::builtInIDs()) {
        if (reserved.compare(id, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isValidKey(const QString &key)
{
    // The final "+" demands at least one dot, so "common" fails, as does "common.Ok" with its
    // capital after the dot.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-zA-Z0-9]*(\\.[a-z][a-zA-Z0-9]*)+")));
    return re.match(key).hasMatch();
}

namespace {
bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}
// An absent optional form passes; one holding only spaces counts as blank and fails the whole
// entry.
bool presentAndBlank(const std::optional<QString> &form)
{
    return form && isBlank(*form);
}
} // namespace

bool isValid(const L10nEntry &entry)
{
    const L10nPluralForms *forms = entry.pluralForms();
    if (!forms)
        return !isBlank(entry.templateText());
    return !isBlank(forms->other) && !presentAndBlank(forms->zero) && !presentAndBlank(forms->one)
        && !presentAndBlank(forms->two) && !presentAndBlank(forms->few) && !presentAndBlank(forms->many);
}

} // namespace LanguagePackValidator
