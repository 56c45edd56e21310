#pragma once

#include <QString>
#include <QStringView>

class HtmlCharacterReferenceDecoder;

// How a cue's text is written into SubRip and WebVTT files and read back, so
// that every text reads back as it was written, other players show it as the
// user wrote it, and no text line is taken for a timing line.
//
// WebVTT escapes "&", "<" and ">" as character references, which also keeps
// "-->" out of any text line. SubRip has no escapes, so a WORD JOINER (U+2060,
// invisible and without width in every player) is put where a reader would see
// something else than text: after the "<" of a SubRip formatting tag and
// between "--" and ">". Texts that already hold joiners there get one more, and
// reading takes one away, so the texts that hold them come back unchanged too.
// In both formats a blank line inside a text would end the cue: it is written
// as a line of one joiner (a line of joiners only gets one more).
//
// Readers take lines with their surrounding white space already trimmed;
// leading and trailing white space of a line is not kept by either format.
namespace SubtitleTextEscaping {

inline constexpr char16_t wordJoiner = 0x2060;

// Appends the text lines of a cue, joined with "\n", as written into a file.
void appendSubRipLines(QString &out, QStringView text);
void appendWebVTTLines(QString &out, QStringView text);

// One trimmed text line of a cue as read from a file: SubRip formatting tags
// (<i>, <b>, <u>, <font ...> and their ends) or WebVTT tags are dropped,
// WebVTT character references decoded and the escapes above undone.
QString readSubRipLine(QStringView line);
QString readWebVTTLine(QStringView line, HtmlCharacterReferenceDecoder &references);

} // namespace SubtitleTextEscaping
