#include "Planning/ExtraParamsTextCodec.h"

#include <gtest/gtest.h>

namespace {

struct RoundTrip {
    const char *text;
    QStringList parsed;
    const char *formatted;
};

} // namespace

TEST(ExtraParamsTextCodecTest, ParseThenFormatTable)
{
    const RoundTrip cases[] = {
        {"", {}, ""},
        {"  \n \t ", {}, ""},
        {"-tune film", {"-tune", "film"}, "-tune\nfilm"},
        {"-vf \"scale=1280:-2\"\n-an", {"-vf", "scale=1280:-2", "-an"}, "-vf\nscale=1280:-2\n-an"},
        {"-metadata title='My clip'", {"-metadata", "title=My clip"}, "-metadata\n\"title=My clip\""},
        {"a\"b c\"d", {"ab cd"}, "\"ab cd\""},
        {"\"\"", {}, ""},
        {"''", {}, ""},
        {"x\\ y", {"x y"}, "\"x y\""},
        {"a\\\"b", {"a\"b"}, "\"a\\\"b\""},
        {"\"it's\"", {"it's"}, "\"it's\""},
        {"'it''s'", {"its"}, "its"},
        {"abc\\", {"abc\\"}, "\"abc\\\\\""},
        {"\"unclosed text", {"unclosed text"}, "\"unclosed text\""},
        // A backslash escapes inside quotes too; CR LF is one white-space character.
        {"'a\\'b' c\r\nd", {"a'b", "c", "d"}, "\"a'b\"\nc\nd"},
        // No-break and ideographic spaces separate.
        {"a\u00A0b\u3000c", {"a", "b", "c"}, "a\nb\nc"},
    };
    for (const RoundTrip &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QStringList parsed = ExtraParamsTextCodec::parse(text);
        EXPECT_EQ(parsed, c.parsed) << c.text;
        EXPECT_EQ(ExtraParamsTextCodec::format(parsed), QString::fromUtf8(c.formatted)) << c.text;
    }
}

TEST(ExtraParamsTextCodecTest, FormatQuotesOnlyWhereNeeded)
{
    EXPECT_EQ(ExtraParamsTextCodec::format({"say \"hi\""}), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(ExtraParamsTextCodec::format({"a\\b"}), "\"a\\\\b\"");
    EXPECT_EQ(ExtraParamsTextCodec::format({"x", "", "y"}), "x\n\ny");
    EXPECT_EQ(ExtraParamsTextCodec::parse("x\n\ny"), (QStringList{"x", "y"}));
    EXPECT_EQ(ExtraParamsTextCodec::format({}), "");
}

TEST(ExtraParamsTextCodecTest, CombiningMarksMakeQuotesOrdinary)
{
    // A quote carrying a combining acute accent is an ordinary character.
    const QString markedQuote = QStringLiteral("\"\u0301");
    EXPECT_EQ(ExtraParamsTextCodec::parse(markedQuote + "a b"), (QStringList{markedQuote + "a", "b"}));
    EXPECT_EQ(ExtraParamsTextCodec::format({markedQuote + "a"}), markedQuote + "a");
}

TEST(ExtraParamsTextCodecTest, ParseOfFormatGivesTheListBack)
{
    // Lists whose characters would fuse with the quotes or escapes around
    // them: a leading combining mark, a trailing prepended mark (U+0600), an
    // emoji sequence, marked quotes and backslashes, line breaks inside.
    const QList<QStringList> lists = {
        {"-metadata", "title=My clip", "plain"},
        {QStringLiteral("\u0301lead space")},
        {QStringLiteral("trail space\u0600")},
        {QStringLiteral("\u0301both \u0600")},
        {QStringLiteral("a\u0600\tb")},
        {QStringLiteral("\\\u0301 and \"\u0301 and \\ and \"")},
        {QStringLiteral("👩‍👩‍👧 family"), QStringLiteral("🇩🇪🇫🇷")},
        {QStringLiteral("line\r\nbreak"), QStringLiteral("cr\r"), QStringLiteral("'single'")},
        {"", "x", ""},
    };
    for (const QStringList &list : lists) {
        QStringList expected = list;
        expected.removeAll(QString());
        EXPECT_EQ(ExtraParamsTextCodec::parse(ExtraParamsTextCodec::format(list)), expected)
            << ExtraParamsTextCodec::format(list).toStdString();
        // The formatted text is a normal form: formatting its parse changes nothing.
        const QString normal = ExtraParamsTextCodec::format(expected);
        EXPECT_EQ(ExtraParamsTextCodec::format(ExtraParamsTextCodec::parse(normal)), normal);
    }
}
