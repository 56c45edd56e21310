#include "Foundation/JsonInput.h"

#include <gtest/gtest.h>

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace {

std::string arrays(int depth)
{
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

std::string objects(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"k\":";
    text += "1";
    text += std::string(std::size_t(depth), '}');
    return text;
}

} // namespace

TEST(JsonInput, NestingStopsAtTheLimit)
{
    struct Case {
        std::string text;
        bool parses;
    };
    const int limit = JsonInput::maxDepth;
    const std::vector<Case> cases{
        {arrays(limit), true},
        {objects(limit), true},
        {"{\"a\":" + arrays(limit - 1) + "}", true},
        {arrays(limit + 1), false},
        {objects(limit + 1), false},
        {"{\"a\":" + arrays(limit) + "}", false},
        // Far past the limit, as a crafted file would be: refused without
        // recursing, so without a stack overflow.
        {arrays(200000), false},
        {objects(100000), false},
        // Unclosed nesting is refused by the limit before the end is missed.
        {std::string(100000, '['), false},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = QByteArray::fromStdString(c.text);
        if (c.parses) {
            EXPECT_EQ(JsonInput::parse(bytes), nlohmann::json::parse(c.text)) << c.text.size();
            EXPECT_FALSE(JsonInput::parseOrDiscarded(bytes).is_discarded());
        } else {
            EXPECT_THROW(JsonInput::parse(bytes), nlohmann::json::parse_error) << c.text.size();
            EXPECT_TRUE(JsonInput::parseOrDiscarded(bytes).is_discarded()) << c.text.size();
        }
    }
}

TEST(JsonInput, OtherFailuresAreTheLibrarysOwn)
{
    EXPECT_THROW(JsonInput::parse(QByteArray("{\"a\": 1e400}")), nlohmann::json::out_of_range);
    EXPECT_THROW(JsonInput::parse(QByteArray("{\"a\": ")), nlohmann::json::parse_error);
    EXPECT_THROW(JsonInput::parse(QByteArray()), nlohmann::json::parse_error);
    EXPECT_TRUE(JsonInput::parseOrDiscarded(QByteArray("[1e400]")).is_discarded());
    // What parses is exactly what the library reads, escapes included.
    const QByteArray text = R"({"path" : "\/v\/a.mp4", "n": [1, 2.5, null, true]})";
    EXPECT_EQ(JsonInput::parse(text), nlohmann::json::parse(text.toStdString()));
    EXPECT_EQ(JsonInput::parse(text)["path"], "/v/a.mp4");
}

TEST(JsonInput, TextsRefusedOnlyForTheLimitsAreTold)
{
    const int limit = JsonInput::maxDepth;
    const std::pair<std::string, bool> cases[] = {
        {arrays(limit + 1), true},
        {"{\"a\":" + objects(limit + 20) + "}", true},
        {"{\"volume\": 1e400}", true},
        {"[-1e400, 1]", true},
        {arrays(limit), false},
        {"{\"a\": 1.5}", false},
        {"not json", false},
        {std::string(std::size_t(limit + 1), '['), false},
        {arrays(limit + 1) + "]", false},
        {"", false},
    };
    for (const auto &[text, beyond] : cases)
        EXPECT_EQ(JsonInput::exceedsLimits(QByteArray::fromStdString(text)), beyond) << text.substr(0, 80);
}

// The library's messages quote the token they stopped at, and an unterminated
// string is all of the rest of the text: a broken file of hundreds of
// megabytes would put all of it into a text that is logged and shown. The
// quote is cut short; the kind of failure and its position stay the library's.
TEST(JsonInput, FailuresQuoteAShortExcerptOfTheText)
{
    const std::size_t huge = 4u << 20;
    struct Case {
        const char *name;
        std::string text;
    };
    const Case cases[] = {
        {"unterminated string", "{\"a\": \"" + std::string(huge, 'x')},
        {"unterminated string of non-ASCII letters", "[\"" + [] {
             std::string letters;
             for (std::size_t i = 0; i < huge / 2; ++i)
                 letters += "\xc3\xa9";
             return letters;
         }()},
        {"number beyond a double", "[1" + std::string(huge, '0') + "]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        int expectedId = 0;
        try {
            [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(c.text);
        } catch (const nlohmann::json::exception &library) {
            expected = library.what();
            expectedId = library.id;
        }
        ASSERT_GT(expected.size(), c.text.size() / 2) << "the library quotes it whole";
        try {
            (void)JsonInput::parse(QByteArray::fromStdString(c.text));
            ADD_FAILURE() << "parsed";
        } catch (const nlohmann::json::exception &error) {
            const std::string message = error.what();
            EXPECT_LT(message.size(), 600u) << message.substr(0, 300);
            // The same failure at the same place, its quote cut after 200 letters.
            EXPECT_EQ(error.id, expectedId);
            const std::size_t cut = expected.find('\'') + 1;
            EXPECT_EQ(message.substr(0, cut), expected.substr(0, cut));
            const QString quote = QString::fromStdString(message.substr(cut));
            EXPECT_TRUE(quote.endsWith(QStringLiteral("…'"))) << message;
            EXPECT_FALSE(quote.contains(QChar::ReplacementCharacter)) << message;
            EXPECT_EQ(quote.left(200), QString::fromStdString(expected.substr(cut, 1000)).left(200));
        }
    }
}
