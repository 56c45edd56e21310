/*
 * Writes dates through ICU, with the language's medium date and short time styles, and falls back
 * to Qt's short format when ICU gives no formatter.
 */
#include "Foundation/DateTimeText.h"

#include "Foundation/IcuText.h"

#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace DateTimeText {

QString mediumDateShortTime(const QDateTime &moment, const QLocale &locale)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                                IcuText::locale(locale)));
    if (!format)
        return locale.toString(moment.toLocalTime(), QLocale::ShortFormat);
    // QDateTime and UDate both count milliseconds from the start of 1970 in UTC, so the number
    // passes over unchanged. The formatter then applies ICU's default time zone.
    const UDate when = UDate(moment.toMSecsSinceEpoch());
    icu::UnicodeString text;
    format->format(when, text);
    return IcuText::toQString(text);
}

QString mediumDate(const QDateTime &moment, const QLocale &locale)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, IcuText::locale(locale)));
    if (!format)
        return locale.toString(moment.toLocalTime().date(), QLocale::ShortFormat);
    icu::UnicodeString text;
    format->format(UDate(moment.toMSecsSinceEpoch()), text);
    return IcuText::toQString(text);
}

} // namespace DateTimeText
