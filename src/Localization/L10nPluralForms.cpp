/*
 * Picks the plural form of a text from a count and the first subtag of a language id, with other
 * as the last resort.
 */
#include "Localization/L10nPluralForms.h"

#include <QStringList>

QString L10nPluralForms::form(qint64 count, const QString &languageID) const
{
    // en-US and EN both end up as en.
    const QStringList pieces = languageID.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString language = (pieces.isEmpty() ? languageID : pieces.first()).toLower();

    const std::optional<QString> *chosen = nullptr;
    if (language == QLatin1String("ru")) {
        // Absolute value without overflow for the smallest 64-bit count.
        const quint64 n = count < 0 ? quint64(0) - quint64(count) : quint64(count);
        // For Russian, 21 takes one, 22 takes few, and 11, 12 and 25 take many.
        const quint64 mod10 = n % 10, mod100 = n % 100;
        if (mod10 == 1 && mod100 != 11)
            chosen = &one;
        else if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14))
            chosen = &few;
        else
            chosen = &many;
    } else if (language == QLatin1String("en")) {
        if (count == 1)
            chosen = &one;
    }
    if (chosen && chosen->has_value())
        return **chosen;
    return other;
}
