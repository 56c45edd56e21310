#pragma once

#include <QString>

#include <optional>

// The plural forms of one text; `other` is always present.
struct L10nPluralForms {
    std::optional<QString> zero;
    std::optional<QString> one;
    std::optional<QString> two;
    std::optional<QString> few;
    std::optional<QString> many;
    QString other;

    // The form for `count` in the language `languageID`: Russian and English
    // rules; every other language uses `other`; an absent form falls back to `other`.
    QString form(qint64 count, const QString &languageID) const;

    friend bool operator==(const L10nPluralForms &, const L10nPluralForms &) = default;
};
