/*
 * Checks how a typed export folder name is judged. One table runs names through issue() and
 * expects the first problem found, or no value where the name is acceptable. Blank input passes
 * there, because normalizedInput() turns it into no name at all. The second test covers that
 * trimming and the key by which two spellings count as the same folder.
 */
#include "Planning/ExportDirectoryNameValidator.h"

#include <gtest/gtest.h>

namespace V = ExportDirectoryNameValidator;
using Issue = V::Issue;

// Rows that break two rules pin the order of the checks: ". " reports whitespace before its dots,
// "CON:" the illegal colon before the device name, and "..." the leading dot before the trailing
// one. Reordering the checks changes which message is reported.
TEST(ExportDirectoryNameValidatorTest, IssuesInOrderOfChecks)
{
    struct Case {
        QString name;
        std::optional<Issue> issue;
    };
    // One more of these makes 258 bytes but only 86 characters, so tooLong then comes from the
    // byte limit and not from the limit of 100 characters.
    const QString threeByte = QString(85, QChar(0x4E2D)); // 255 UTF-8 bytes
    const Case cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\n\n", std::nullopt},
        {"Clips", std::nullopt},
        {"1080-2", std::nullopt},
        {" Clips", Issue::whitespace},
        {"Clips ", Issue::whitespace},
        {"Clips\n", Issue::whitespace},
        {". ", Issue::whitespace},
        {"a\tb", Issue::illegal},
        {"a:b", Issue::illegal},
        {QStringLiteral("a\u007Fb"), Issue::illegal},
        {QStringLiteral("a\u0085b"), Issue::illegal}, // C1 control
        {QString("a") + QChar(0) + "b", Issue::illegal},
        {"CON:", Issue::illegal},
        {"a/b", Issue::illegal},
        {QStringLiteral("a/\u0301b"), Issue::illegal}, // separator with a combining mark
        {"a\\b", Issue::illegal},
        {"<", Issue::illegal}, {">", Issue::illegal}, {"\"", Issue::illegal}, {"|", Issue::illegal},
        {"?", Issue::illegal}, {"*", Issue::illegal},
        {".", Issue::dotName},
        {"..", Issue::dotName},
        {"...", Issue::leadingDot},
        {".CON", Issue::leadingDot},
        {".hidden", Issue::leadingDot},
        {"name.", Issue::trailingDot},
        {"aux", Issue::reserved},
        {"Nul.txt", Issue::reserved},
        {"com7.tar.gz", Issue::reserved},
        {"LPT5 .log", Issue::reserved},
        {"COM0", std::nullopt},
        {"COM10", std::nullopt},
        {"AUXILIARY", std::nullopt},
        {"CONSOLE", std::nullopt},
        {QString(100, 'a'), std::nullopt},
        {QString(101, 'a'), Issue::tooLong},
        {threeByte, std::nullopt},
        {threeByte + QChar(0x4E2D), Issue::tooLong},
        // Characters are counted as the user sees them: 85 decomposed é are 170
        // code points but 85 characters (255 bytes).
        {QStringLiteral("e\u0301").repeated(85), std::nullopt},
        {QStringLiteral("e\u0301").repeated(86), Issue::tooLong},
    };
    for (const Case &c : cases)
        EXPECT_EQ(V::issue(c.name), c.issue) << c.name.toStdString();
    // A duplicate has a key function of its own, since issue() sees a single name and cannot
    // compare it with others.
    EXPECT_EQ(V::messageKey(Issue::tooLong).rawValue(), QStringLiteral("exportArchive.error.tooLong"));
    EXPECT_EQ(V::duplicateMessageKey().rawValue(), QStringLiteral("exportArchive.error.duplicate"));
}

TEST(ExportDirectoryNameValidatorTest, NormalizedInputAndComparisonKey)
{
    EXPECT_EQ(V::normalizedInput("\n\n"), std::nullopt);
    EXPECT_EQ(V::normalizedInput("  Clips \t"), QStringLiteral("Clips"));
    EXPECT_EQ(V::comparisonKey("Clips"), V::comparisonKey("clips "));
    // The key has to fold case and join E with its combining accent, yet keep the accent: "Cafe"
    // remains another folder.
    EXPECT_EQ(V::comparisonKey(QStringLiteral("Caf\u00E9")), V::comparisonKey(QStringLiteral("CAFE\u0301")));
    EXPECT_NE(V::comparisonKey(QStringLiteral("Caf\u00E9")), V::comparisonKey("Cafe"));
    // Compatibility normalization (NFKC) would turn the full-width letter into a plain A, so the
    // key must not use it.
    EXPECT_NE(V::comparisonKey(QStringLiteral("\uFF21")), V::comparisonKey("A")); // full-width stays apart
    EXPECT_EQ(V::comparisonKey("   "), QString());
    EXPECT_TRUE(V::isReservedDeviceName("con"));
    // The part before the dot decides, whatever its case.
    EXPECT_TRUE(V::isReservedDeviceName("Con.txt"));
    EXPECT_FALSE(V::isReservedDeviceName("COM10"));
}
