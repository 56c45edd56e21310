// The JSON pieces of the subtitle format guide's example.
#include "Models/Subtitle/SubtitleFormatGuideContent.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

TEST(SubtitleFormatGuideContent, JsonLiteralEscapesWhatJsonNeedsAndKeepsTheRest)
{
    const struct {
        QString text;
        QString literal;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("\"plain\"")},
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \\\"hi\\\"\"")},
        {QStringLiteral("a\\b"), QStringLiteral("\"a\\\\b\"")},
        {QStringLiteral("a/b"), QStringLiteral("\"a\\/b\"")},
        {QStringLiteral("one\ntwo\t"), QStringLiteral("\"one\\ntwo\\t\"")},
        {QString(QChar(0x01)), QStringLiteral("\"\\u0001\"")},
        {QStringLiteral("手动识别 é"), QStringLiteral("\"手动识别 é\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The literal is compared exactly and then parsed back, because several spellings of one
        // string are valid JSON and parsing alone would not pin the chosen one.
        const QString literal = SubtitleFormatGuideContent::jsonLiteral(c.text);
        EXPECT_EQ(literal, c.literal);
        // Whatever it holds, the literal reads back as the text.
        EXPECT_EQ(QString::fromStdString(nlohmann::json::parse(literal.toStdString()).get<std::string>()), c.text);
    }
}

TEST(SubtitleFormatGuideContent, ExampleEscapesNameAndTextButNotTheLanguage)
{
    const QString example = SubtitleFormatGuideContent::exampleJSON(
        QStringLiteral("pt-BR"), QStringLiteral("Manual \"hand\" work"), QStringLiteral("line/one\nline two"));
    const QStringList lines = example.split(QLatin1Char('\n'));
    // An assertion rather than an expectation, since the fixed indexes below, up to 25, would run
    // past a shorter list. The line feed in the cue text does not add a line: it is written as a
    // backslash and an n.
    ASSERT_EQ(lines.size(), 29);
    EXPECT_EQ(lines[6], QStringLiteral("  \"language\": \"pt-BR\","));
    EXPECT_EQ(lines[9], QStringLiteral("    \"displayName\": \"Manual \\\"hand\\\" work\","));
    EXPECT_EQ(lines[25], QStringLiteral("      \"text\": \"line\\/one\\nline two\""));
    // parse throws on malformed JSON, so this also checks that the example as a whole is well
    // formed.
    const nlohmann::json parsed = nlohmann::json::parse(example.toStdString());
    EXPECT_EQ(parsed.at("source").at("displayName"), "Manual \"hand\" work");
    EXPECT_EQ(parsed.at("cues").at(0).at("text"), "line/one\nline two");
}
