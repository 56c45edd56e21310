/*
 * Checks how the disk size of a speech model is found for a locale. The locale is reduced to
 * language tokens, the root folders are searched in the order given for a model folder of that
 * language with content, and the first one found is measured; without one the answer is nullopt.
 * The tests build such folders in temporary directories with SpeechModelFixture and wait for the
 * asynchronous sizeBytes through AsyncTest.
 */
#include "Services/Speech/SpeechAssetDiskUsage.h"

#include "Services/Speech/SpeechModelFixture.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The lists are compared in order, so for Chinese "cmn" has to come before "zh". Script and region
// leave no trace in the tokens, and an empty locale gives none.
TEST(SpeechAssetDiskUsageTest, LanguageTokensOfALocale)
{
    const struct {
        const char *locale;
        QStringList tokens;
    } cases[] = {
        {"en-US", {QStringLiteral("en")}},
        {"en-GB", {QStringLiteral("en")}},
        {"zh-Hans-CN", {QStringLiteral("cmn"), QStringLiteral("zh")}},
        {"zh-TW", {QStringLiteral("cmn"), QStringLiteral("zh")}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpeechAssetDiskUsage::assetTokens(QString::fromUtf8(c.locale)), c.tokens) << c.locale;
}

TEST(SpeechAssetDiskUsageTest, MeasuresTheFirstModelFolderOfTheLanguageWithContent)
{
    QTemporaryDir first, second;
    // An English folder whose files are all empty counts as no model; the search
    // goes on to the next root.
    ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(first.path(), 0));
    ASSERT_TRUE(SpeechModelFixture::writeFile(second.path() + QStringLiteral("/en-gb/model"), 70000));
    // This folder name can match a "zh" locale only through the "cmn" token.
    ASSERT_TRUE(SpeechModelFixture::writeFile(second.path() + QStringLiteral("/cmn-cn/model"), 9000));

    SpeechAssetDiskUsage usage({first.path(), second.path()});
    const auto english = AsyncTest::run(usage.sizeBytes(QStringLiteral("en-US")));
    ASSERT_TRUE(english.has_value());
    EXPECT_GE(*english, 70000);
    EXPECT_EQ(english, SpeechAssetDiskUsage::directorySize(second.path() + QStringLiteral("/en-gb")));

    const auto chinese = AsyncTest::run(usage.sizeBytes(QStringLiteral("zh-Hans")));
    ASSERT_TRUE(chinese.has_value());
    EXPECT_GE(*chinese, 9000);
    // 9000 bytes against 70000 in the same root: a mix-up of the two languages would show here.
    EXPECT_LT(*chinese, *english);

    EXPECT_EQ(AsyncTest::run(usage.sizeBytes(QStringLiteral("fr-FR"))), std::nullopt);
}

TEST(SpeechAssetDiskUsageTest, TheFirstRootWinsWhenBothHoldAModel)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(first.path(), 3000));
    // Files a hundred times larger, so that picking the largest model or adding up both roots
    // would give a different size.
    ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(second.path(), 300000));
    SpeechAssetDiskUsage usage({first.path(), second.path()});
    EXPECT_EQ(AsyncTest::run(usage.sizeBytes(QStringLiteral("en-US"))),
              SpeechAssetDiskUsage::directorySize(first.path() + QStringLiteral("/en-us")));
}

TEST(SpeechAssetDiskUsageTest, KeepsSizesFoundButLooksAgainAfterFindingNothing)
{
    QTemporaryDir root;
    // One object serves all the calls below, since the sizes already found are kept in it.
    SpeechAssetDiskUsage usage({root.path()});
    EXPECT_EQ(AsyncTest::run(usage.sizeBytes(QStringLiteral("en-US"))), std::nullopt);

    // Installed after the first look: found by the next one.
    ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(root.path(), 4000));
    const auto found = AsyncTest::run(usage.sizeBytes(QStringLiteral("en-US")));
    ASSERT_TRUE(found.has_value());

    // Grown afterwards: the size found first stays for that locale, while another
    // region of the same language is measured afresh under its own key.
    ASSERT_TRUE(SpeechModelFixture::writeFile(root.path() + QStringLiteral("/en-us/extra"), 200000));
    EXPECT_EQ(AsyncTest::run(usage.sizeBytes(QStringLiteral("en-US"))), found);
    const auto british = AsyncTest::run(usage.sizeBytes(QStringLiteral("en-GB")));
    ASSERT_TRUE(british.has_value());
    // A size kept per language would return the old figure here, 200000 bytes short.
    EXPECT_GE(*british, *found + 200000);
}

} // namespace
