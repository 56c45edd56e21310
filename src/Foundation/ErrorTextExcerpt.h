#pragma once

#include <QString>

#include <string>
#include <string_view>

// The part of a text from outside the program (a server's answer, the content
// of a file) that an error message quotes. Such a text can be of any length,
// a whole download even; a message quotes only its start, so that it stays
// readable on screen and in the log and costs no memory worth naming.
namespace ErrorTextExcerpt {

// Letters as a reader counts them: grapheme clusters, so that a letter with a
// combining mark counts once.
inline constexpr int maxLetters = 200;

// The text itself when it has at most maxLetters letters, else its first
// maxLetters letters followed by "…". Reads only the start of a long text.
QString of(QStringView text);

// The same for UTF-8 bytes; bytes that are no UTF-8 read as U+FFFD.
std::string ofUtf8(std::string_view text);

} // namespace ErrorTextExcerpt
