#pragma once

#include "Localization/L10nPluralForms.h"

#include <QString>

#include <variant>

// One entry of a language pack: a plain text or a set of plural forms.
class L10nEntry
{
public:
    L10nEntry() = default;
    static L10nEntry text(QString text) { return L10nEntry(std::move(text)); }
    static L10nEntry plural(L10nPluralForms forms) { return L10nEntry(std::move(forms)); }

    bool isPlural() const { return std::holds_alternative<L10nPluralForms>(m_value); }
    // The plain text, or the `other` form of a plural entry.
    const QString &templateText() const
    {
        return isPlural() ? std::get<L10nPluralForms>(m_value).other : std::get<QString>(m_value);
    }
    const L10nPluralForms *pluralForms() const { return std::get_if<L10nPluralForms>(&m_value); }

    friend bool operator==(const L10nEntry &, const L10nEntry &) = default;

private:
    explicit L10nEntry(QString text) : m_value(std::move(text)) {}
    explicit L10nEntry(L10nPluralForms forms) : m_value(std::move(forms)) {}
    std::variant<QString, L10nPluralForms> m_value;
};
