#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times written in a language's conventions.
namespace DateTimeText {

// The local time of `moment` with the medium date style and the short time
// style of `locale` ("Jan 5, 2026, 3:04 PM" in English).
QString mediumDateShortTime(const QDateTime &moment, const QLocale &locale);
// The local date of `moment` in the medium date style of `locale`, without a
// time ("Jan 5, 2026" in English).
QString mediumDate(const QDateTime &moment, const QLocale &locale);

} // namespace DateTimeText
