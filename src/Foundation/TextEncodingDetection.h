#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The text of a file in whatever encoding it was saved in: UTF-8, the UTF-16
// or UTF-32 its byte-order mark names, UTF-16 or UTF-32 without a mark, or one
// of the legacy encodings (windows-1252, Shift_JIS, GB18030, windows-1251,
// KOI8-U, ISO-2022-JP, …).
//
// Bytes without a mark read as text in many encodings at once: a French
// windows-1252 file is also valid GB18030, and a few Japanese characters are
// also valid windows-1252. A wrong guess stores other characters than the file
// meant, so a guess is taken only when it is sure: uchardet names the
// encoding, the whole file decodes in it without a fault or a control
// character, ICU's detector, asked on its own, gives the same text by its best
// answer, and the text reads as words of one writing system (no symbol or
// capital inside a word of small letters, no Hebrew final letter inside a
// word: what one encoding's letters become in another's table). A file whose
// lines are UTF-8 in part and another encoding elsewhere is refused as such.
// Any other outcome gives no text and says what was tried.
namespace TextEncodingDetection {

struct Guess {
    QString detector; // "uchardet", "ICU"; empty for an encoding tried as such
    QString encoding; // as the detector names it; empty when it named none
};

// A file that holds UTF-8 on some lines and another encoding on others.
struct Mixture {
    qsizetype utf8Line;    // the first line that is UTF-8, counted from 1
    qsizetype otherLine;   // the first line that is not
    QString otherEncoding; // what that line reads as
};

// What is wrong with bytes whose byte-order mark says UTF-16 or UTF-32 but
// that do not decode in it: the encoding ("UTF-16", "UTF-32") and the byte
// offset of the first unit that is no character (a lone surrogate, a code
// point past U+10FFFF), or no offset when the bytes end inside a character.
struct Damage {
    QString encoding;
    std::optional<qint64> offset;
};

struct Reading {
    std::optional<QString> text; // when the reading is sure
    QString encoding;            // the encoding the text was read in, when sure
    QList<Guess> guesses;        // what was tried, in order
    std::optional<Mixture> mixture;
    std::optional<Damage> damage; // no text: its mark's encoding does not decode it
};

Reading read(QByteArrayView bytes);

// The encoding a byte-order mark at the start of `bytes` names ("UTF-8",
// "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE") and the mark's length. A
// UTF-32 little-endian mark begins with the UTF-16 one (FF FE 00 00) and is
// taken for UTF-32: no text begins with U+0000.
struct ByteOrderMark {
    const char *encoding;
    qsizetype length;
};
std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes);

// The text of `bytes` in the encoding ICU knows by `encoding`; none when ICU
// does not know it, or for any byte sequence the encoding does not allow (a
// lone surrogate, a code point past U+10FFFF, a unit cut off at the end):
// the whole text fails rather than turning into U+FFFD, which would be saved
// as something else than what the file holds.
std::optional<QString> decode(const char *encoding, QByteArrayView bytes);

} // namespace TextEncodingDetection
