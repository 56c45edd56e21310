#pragma once

#include <QLocale>
#include <QString>

#include <unicode/locid.h>
#include <unicode/unistr.h>

// The two crossings between Qt and ICU that the formatting helpers share.
namespace IcuText {

// The ICU locale of a Qt locale (by its BCP 47 tag); the root locale when ICU
// cannot make sense of the tag, so formatting still works, in neutral form.
icu::Locale locale(const QLocale &locale);

// An ICU string as a QString (both are UTF-16).
QString toQString(const icu::UnicodeString &text);

// The number of characters as the user perceives them (extended grapheme
// clusters): a letter with its combining marks, or an emoji built of several
// code points, counts once.
qsizetype graphemeCount(const QString &text);

} // namespace IcuText
