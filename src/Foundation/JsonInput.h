#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <string_view>

// The one parser of JSON that comes from outside the process: the files of a
// project, the settings and presets, exchange files and language packs, and
// the output of ffprobe. Arrays and objects may nest only `maxDepth` deep: no
// real file comes near it, while a crafted one nested thousands of levels
// would overflow the stack of every recursive step after parsing (copying,
// comparing, writing back) or, written back pretty-printed, grow with each save.
namespace JsonInput {

// Arrays and objects inside one another, the outermost counting as one.
inline constexpr int maxDepth = 64;

// Parses the whole text. Throws nlohmann::json::parse_error for a text that is
// not JSON or nests deeper than maxDepth, and nlohmann::json::out_of_range for
// a number no double can hold (1e400), like nlohmann::json::parse; their
// messages quote at most an excerpt of the text (ErrorTextExcerpt), never a
// whole unterminated string.
nlohmann::json parse(const char *begin, const char *end);
nlohmann::json parse(const QByteArray &text);

// As parse, but a text that does not parse gives a discarded value
// (is_discarded()) instead of an exception.
nlohmann::json parseOrDiscarded(const QByteArray &text);

// Whether no array or object of the text opens deeper than maxDepth; a quick
// scan that does not check the rest of the syntax.
bool withinDepth(const QByteArray &text);

// For a text that parse refuses: whether it is JSON all the same and refused
// only for this reader's limits (nested deeper than maxDepth, or a number no
// double can hold). A peer's answer of that kind still carries a result, so it
// is kept as it came instead of being dropped as garbage.
bool exceedsLimits(const QByteArray &text);

// A JSON string's UTF-8 as a QString, every character kept: QString's own
// UTF-8 decoding drops a leading U+FEFF, which in a text (a cue that begins
// with one) is content.
QString text(std::string_view utf8);

} // namespace JsonInput
