#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The text of a file that carries no mark of its encoding, in one of the
// legacy encodings (windows-1252, Shift_JIS, GB18030, windows-1251, …).
//
// Such bytes read as text in many encodings at once: a French windows-1252
// file is also valid GB18030, and a few Japanese characters are also valid
// windows-1252. A wrong guess stores other characters than the file meant,
// so a guess is taken only when it is sure: uchardet names the encoding, the
// whole file decodes in it without a fault or a control character, and ICU's
// detector, asked on its own, gives the same text by its best answer. Any
// other outcome gives no text and says what each detector named.
namespace TextEncodingDetection {

struct Guess {
    QString detector; // "uchardet", "ICU"
    QString encoding; // as the detector names it; empty when it named none
};

struct Reading {
    std::optional<QString> text; // when the detection is sure
    QString encoding;            // the encoding the text was read in, when sure
    QList<Guess> guesses;        // what was tried, in order
};

Reading read(QByteArrayView bytes);

// The text of `bytes` in the encoding ICU knows by `encoding`; none when ICU
// does not know it, or for any byte sequence the encoding does not allow (a
// lone surrogate, a code point past U+10FFFF, a unit cut off at the end):
// the whole text fails rather than turning into U+FFFD, which would be saved
// as something else than what the file holds.
std::optional<QString> decode(const char *encoding, QByteArrayView bytes);

} // namespace TextEncodingDetection
