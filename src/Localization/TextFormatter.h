#pragma once

#include "Localization/FormatArg.h"

#include <QList>
#include <QLocale>
#include <QString>

// Formats the printf-style templates of language packs with typed arguments.
// A template is outside input (a user pack may hold anything), so this never
// hands it to the C library: every placeholder is interpreted here and a wrong,
// missing or extra placeholder yields text, never a crash.
//
// Supported: "%%"; "%@" and "%s" (text); "%d", "%i", "%ld", "%lld", "%u", "%lu",
// "%llu" (integer); "%f", "%.Nf", "%lf" (real); flags "-", "+", " ", "0", a
// width; and positions "%1$@", "%2$.1f". Real numbers use the locale's decimal
// separator; integers are written without grouping.
//
// Mismatches: a placeholder without an argument is kept as written; a number
// for "%@" is written as a number; a text for "%d" or "%f" is written as the
// text; a real for "%d" is truncated; an integer for "%f" is converted.
// Unknown conversions are kept as written. Extra arguments are ignored.
namespace TextFormatter {

QString format(const QString &templateText, const QList<FormatArg> &arguments,
               const QLocale &locale = QLocale::c());

} // namespace TextFormatter
