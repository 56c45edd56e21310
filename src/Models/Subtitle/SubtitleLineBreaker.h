#pragma once

#include <QString>
#include <QStringView>

// How the text of a recognised cue is laid out in lines, as subtitle editors
// lay it out: one line while it fits, else two lines of at most 42 columns,
// balanced. The break goes where the lines come out nearest even, a phrase
// boundary (after a comma, a full stop and the like) being preferred to a
// plain word boundary nearby; the lower line may be a little longer than the
// upper, not much.
//
// Words are found by the Unicode line breaking rules (ICU), so text without
// spaces (Chinese, Japanese, Thai) breaks between its characters or words,
// never before closing punctuation. Widths are counted in columns: a wide or
// full-width character (ideographs, kana, Hangul, full-width forms, most
// emoji) takes two, a combining or invisible mark none, anything else one.
//
// A text that cannot be laid out in two such lines is broken into as few
// lines as hold it, as even as they can be; a recogniser's phrases are cut in
// time before it comes to that (see `fits`). Only recognised text is broken
// here: imported cues keep the lines they came with.
namespace SubtitleLineBreaker {

struct Limits {
    int lineWidth = 42; // columns a line may take
    int lines = 2;      // lines a cue may take (what `fits` asks for)

    friend bool operator==(const Limits &, const Limits &) = default;
};

// The columns `text` takes on one line.
int width(QStringView text);

// `text` with its white space collapsed, broken into lines joined by "\n".
QString broken(const QString &text, Limits limits = {});

// `text` read as one line: each run of white space one space, except that a
// line break between two wide characters (text without spaces) goes.
QString oneLine(const QString &text);

// Whether `text` can be laid out in `limits.lines` lines of at most
// `limits.lineWidth` columns each.
bool fits(const QString &text, Limits limits = {});

} // namespace SubtitleLineBreaker
