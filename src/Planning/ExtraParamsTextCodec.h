#pragma once

#include <QString>
#include <QStringList>

// The extra ffmpeg arguments of an export setting as one editable text, and
// back. Words are split like a small shell would (white space separates,
// single or double quotes group, a backslash takes the next character
// literally), but nothing is ever run through a shell: the parsed list is
// handed to ffmpeg one argument each.
//
// Both directions walk user-perceived characters (extended grapheme
// clusters), so a quote or backslash that carries a combining mark is an
// ordinary character, and "\r\n" is one white-space character. Formatting
// writes one argument per line and quotes only where needed; parsing the
// formatted text always gives the list back (without empty arguments).
namespace ExtraParamsTextCodec {

QStringList parse(const QString &text);
QString format(const QStringList &arguments);

} // namespace ExtraParamsTextCodec
