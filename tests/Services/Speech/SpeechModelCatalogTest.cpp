/*
 * Checks which locales the speech model catalogue offers and what it reports about their files. A
 * requested language in various spellings is mapped to the locale of a known model without looking
 * at the disk, while the status comes from searching the root folders for a complete model.
 * SpeechModelFixture writes complete or partial folders into temporary directories for this.
 */
#include "Services/Speech/SpeechModelCatalog.h"

#include "Services/Speech/SpeechModelFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using Status = SpeechModelCatalog::AssetStatus;

TEST(SpeechModelCatalogTest, MapsAnyFormOfALanguageWithAModelToThatModelsLocale)
{
    // With no roots at all the mapping still has to work: it says what could be installed, not
    // what is.
    const SpeechModelCatalog catalog(QStringList{});
    const struct {
        const char *given;
        std::optional<QString> expected;
    } cases[] = {
        {"en-US", QStringLiteral("en-US")},
        {"en_US.UTF-8", QStringLiteral("en-US")},
        {"en-us", QStringLiteral("en-US")},
        {"en-GB", QStringLiteral("en-US")},
        {"en", QStringLiteral("en-US")},
        {"zh-CN", std::nullopt},
        {"zh-Hans", std::nullopt},
        {"de-DE", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"C", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(catalog.supportedLocale(QString::fromUtf8(c.given)), c.expected) << c.given;
}

TEST(SpeechModelCatalogTest, StatusFollowsTheModelFilesOnDisk)
{
    QTemporaryDir empty, complete, partial;
    ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(complete.path()));
    ASSERT_TRUE(SpeechModelFixture::writeFile(partial.path() + QStringLiteral("/en-us/en-us/mdef"), 10));

    const struct {
        const char *name;
        QStringList roots;
        Status english;
    } cases[] = {
        {"no model", {empty.path()}, Status::supported},
        {"model without its dictionary and language model", {partial.path()}, Status::supported},
        {"complete model", {complete.path()}, Status::installed},
        {"complete model under the second root", {empty.path(), complete.path()}, Status::installed},
    };
    for (const auto &c : cases) {
        const SpeechModelCatalog catalog(c.roots);
        EXPECT_EQ(catalog.status(QStringLiteral("en-US")), c.english) << c.name;
        // No model exists for Chinese, so the state of the disk makes no difference.
        EXPECT_EQ(catalog.status(QStringLiteral("zh-CN")), Status::unsupported) << c.name;
        // The list of installed locales has to agree with the status in each case.
        EXPECT_EQ(catalog.installedLocales().contains(QStringLiteral("en-US")), c.english == Status::installed)
            << c.name;
        EXPECT_EQ(catalog.supportedLocales(), QStringList{QStringLiteral("en-US")}) << c.name;
    }

    // The first root is empty, so the paths returned must point into the second.
    const auto files = SpeechModelCatalog({empty.path(), complete.path()}).installedModel(QStringLiteral("en-US"));
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(files->folder, complete.path() + QStringLiteral("/en-us"));
    EXPECT_EQ(files->dictionary, complete.path() + QStringLiteral("/en-us/cmudict-en-us.dict"));
    // The package name is available while nothing is installed, which is when it is needed to
    // install the model.
    EXPECT_EQ(SpeechModelCatalog(QStringList{empty.path()}).package(QStringLiteral("en-US"))->packageName,
              QStringLiteral("pocketsphinx-en-us"));
}

} // namespace
