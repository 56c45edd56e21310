// A recognised cue's lines as subtitle editors break them: one line while it
// fits, else two of at most 42 columns, balanced, at a phrase boundary where
// one is near the middle; text without spaces at its punctuation, else
// between characters; wide characters counted as two columns.
#include "Models/Subtitle/SubtitleLineBreaker.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Puts the lines of a cue on one row with " | " at each break, so that a failed comparison shows
// where the breaks fell.
std::string shown(const QString &text)
{
    return text.split(QLatin1Char('\n')).join(QStringLiteral(" | ")).toStdString();
}

} // namespace

// Each text is broken once and the result is then put to three more checks: a second pass, a
// comparison of the characters, and agreement with fits().
TEST(SubtitleLineBreakerTest, BreaksCueTextsAsSubtitlesAreBroken)
{
    // Some rows in numbers. Four ten-letter words and three spaces make 43 columns and break into
    // 21 and 21. The boats cue breaks after its comma into 30 and 37 although 34 and 33 would be
    // more even, while the comma after "Yes" would leave 4 and 70 and is passed over. The
    // unpunctuated Chinese text has 27 characters, so 14 go above and 13 below. The longest cue
    // has 142 columns, more than the 128 that three full lines and the two spaces between them
    // span, so it takes four lines of 35, 35, 34 and 35.
    const struct {
        const char *what;
        const char *text;
        const char *expected; // lines joined by "\n"
    } cases[] = {
        {"a cue that fits one line stays one line", "Morning light over the harbour.",
         "Morning light over the harbour."},
        {"42 columns are still one line", "abcdefghij abcdefghij abcdefghij abcdefghi",
         "abcdefghij abcdefghij abcdefghij abcdefghi"},
        {"white space and line breaks collapse", "  two   spaces\nand a\tnewline ", "two spaces and a newline"},
        {"43 columns: two lines, nearest even", "abcdefghij abcdefghij abcdefghij abcdefghij",
         "abcdefghij abcdefghij\nabcdefghij abcdefghij"},
        {"no phrase boundary: the word boundary nearest the middle",
         "and when we finally reached the top of the hill the whole valley opened up below us",
         "and when we finally reached the top of the\nhill the whole valley opened up below us"},
        {"a phrase boundary near the middle wins over the even word boundary",
         "The boats head out before six, and the gulls follow the last one in.",
         "The boats head out before six,\nand the gulls follow the last one in."},
        {"a phrase boundary far from the middle does not",
         "Yes, we should probably leave the harbour before the storm comes in tonight",
         "Yes, we should probably leave the harbour\nbefore the storm comes in tonight"},
        {"of two breaks as even, the one that leaves the lower line not longer",
         "one two three four five six seven eight nine ten", "one two three four five\nsix seven eight nine ten"},
        {"a closing quote after the comma still ends the phrase",
         "\"Keep the boats in,\" she said to the harbour master",
         "\"Keep the boats in,\"\nshe said to the harbour master"},
        {"Chinese without spaces: at the punctuation nearest the middle",
         "今天天气很好，我们一起去公园散步吧，然后回家吃饭", "今天天气很好，我们一起去公园散步吧，\n然后回家吃饭"},
        {"Chinese without punctuation: at the character nearest the middle",
         "我们明天早上八点在学校门口集合然后一起坐车去博物馆参观",
         "我们明天早上八点在学校门口集\n合然后一起坐车去博物馆参观"},
        {"Japanese: after the comma, which never starts a line",
         "明日は晴れるでしょうと彼は言ったけれど、実際には一日中雨が降り続いていた",
         "明日は晴れるでしょうと彼は言ったけれど、\n実際には一日中雨が降り続いていた"},
        {"Chinese that fits one line: 21 characters are 42 columns", "我们明天早上八点在学校门口集合然后一起坐",
         "我们明天早上八点在学校门口集合然后一起坐"},
        {"a word wider than a line stands on its own line",
         "Pneumonoultramicroscopicsilicovolcanoconiosis is a word",
         "Pneumonoultramicroscopicsilicovolcanoconiosis\nis a word"},
        {"more than two lines hold: as few lines as hold it, even",
         "and when we finally reached the top of the hill the whole valley opened up below us with the river "
         "shining in the late sun and the little town",
         "and when we finally reached the top\nof the hill the whole valley opened\nup below us with the river "
         "shining\nin the late sun and the little town"},
        {"nothing: nothing", " \n ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The table holds UTF-8 bytes; they are decoded first so that widths and break positions
        // are found on characters.
        const QString text = QString::fromUtf8(c.text);
        const QString expected = QString::fromUtf8(c.expected);
        const QString broken = SubtitleLineBreaker::broken(text);
        EXPECT_EQ(shown(broken), shown(expected));
        // Breaking again changes nothing, and no word is lost or split.
        EXPECT_EQ(shown(SubtitleLineBreaker::broken(broken)), shown(expected));
        // remove() changes the string it is called on, so it works on a copy; the broken text is
        // still needed for the split below.
        QString joined = broken;
        // Spaces are dropped on both sides because a break may replace a space, as in English, or
        // stand between two characters that had none, as in Chinese. What remains must match
        // character for character.
        EXPECT_EQ(joined.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
                  text.simplified().remove(QLatin1Char(' ')));
        const QStringList lines = broken.split(QLatin1Char('\n'));
        // Works out from the broken lines what fits() should answer under the default limits. The
        // 45-letter word gives two lines but is itself over 42 columns, so its cue does not fit;
        // the four-line cue fails on the line count. Blank text splits into one empty line of
        // width 0 and fits.
        bool withinLines = lines.size() <= 2;
        for (const QString &line : lines)
            withinLines = withinLines && SubtitleLineBreaker::width(line) <= 42;
        EXPECT_EQ(SubtitleLineBreaker::fits(text), withinLines);
    }
}

// Width is neither the number of code units nor of code points: the joined family is five code
// points in eight UTF-16 units, yet counts as 2, and an accented e written as two code points
// counts as 1.
TEST(SubtitleLineBreakerTest, CountsWideCharactersAsTwoColumns)
{
    const struct {
        const char *text;
        int columns;
    } cases[] = {
        {"", 0},
        {"harbour", 7},
        {"日本語", 6},                    // ideographs and kana are wide
        {"한국어", 6},                    // so is Hangul
        {"ＡＢＣ", 6},                    // full-width forms
        {"ｶﾀｶﾅ", 4},                      // half-width katakana are not
        {"e\u0301te\u0301", 3},           // a combining accent takes no column
        {"\U0001F44D ok", 5},             // an emoji is wide
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2}, // one family, joined, is one wide character
        {"，。", 4},                      // full-width punctuation
    };
    for (const auto &c : cases)
        EXPECT_EQ(SubtitleLineBreaker::width(QString::fromUtf8(c.text)), c.columns) << c.text;
}

TEST(SubtitleLineBreakerTest, OtherLimits)
{
    // The first number is the columns in a line, the second the lines in a cue.
    const SubtitleLineBreaker::Limits narrow{10, 2};
    // The 18 columns go into lines of 7 and 10; a line of exactly 10 is still within the limit.
    EXPECT_EQ(shown(SubtitleLineBreaker::broken(QStringLiteral("one two three four"), narrow)),
              shown(QStringLiteral("one two\nthree four")));
    EXPECT_TRUE(SubtitleLineBreaker::fits(QStringLiteral("one two three four"), narrow));
    // These 23 columns exceed the 21 that two lines of 10 and the space between them can span.
    // With a third line allowed, as below, they fit as 7, 10 and 4.
    EXPECT_FALSE(SubtitleLineBreaker::fits(QStringLiteral("one two three four five"), narrow));
    EXPECT_TRUE(SubtitleLineBreaker::fits(QStringLiteral("one two three four five"), {10, 3}));
    // Thirteen letters without a place to break: a word is not split to make it fit, so a second
    // line is of no help.
    EXPECT_FALSE(SubtitleLineBreaker::fits(QStringLiteral("extraordinary"), narrow));
}
