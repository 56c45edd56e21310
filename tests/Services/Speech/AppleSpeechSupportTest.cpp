/*
 * Checks how a language identifier is resolved to a supported locale, how that locale's
 * availability is judged, and how locales found ready are remembered in the settings. The fixture
 * supplies one folder with an English model, one without, and a private settings file. Support
 * objects are built afresh over those settings, so what one remembers the next one sees, and the
 * order of calls within a test matters. Availability can be asked for in one call, or split into a
 * query, a run and a record step; the tests hold both ways to the same answer and the same stored
 * list.
 */
#include "Services/Speech/AppleSpeechSupport.h"

#include "Services/Speech/SpeechModelFixture.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <thread>

namespace {

using Availability = AppleSpeechAvailability;

// GoogleTest builds a new fixture for each test, so the remembered list starts out empty every
// time.
class AppleSpeechSupportTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running with missing folders or no model.
    void SetUp() override
    {
        ASSERT_TRUE(installedRoot.isValid() && emptyRoot.isValid() && settingsDir.isValid());
        ASSERT_TRUE(SpeechModelFixture::writeEnglishModel(installedRoot.path()));
    }

    // Created on first use, as an INI file in the temporary folder, so the user's own settings are
    // neither read nor changed.
    QSettings &settings()
    {
        if (!m_settings)
            m_settings = std::make_unique<QSettings>(settingsDir.filePath(QStringLiteral("defaults.ini")),
                                                     QSettings::IniFormat);
        return *m_settings;
    }

    // The returned object is given a pointer to the fixture's settings, so it must not outlive the
    // fixture. The flag only chooses which model folder the catalog searches.
    AppleSpeechSupport support(bool installed, QStringList preferred = {QStringLiteral("en-US")})
    {
        return AppleSpeechSupport(SpeechModelCatalog({installed ? installedRoot.path() : emptyRoot.path()}),
                                  &settings(), std::move(preferred), QStringLiteral("en-US"));
    }

    // A missing key reads as an empty list, so "nothing remembered" and "never written" look the
    // same here.
    QStringList stored() { return settings().value(AppleSpeechSupport::readyLocalesKey).toStringList(); }

    QTemporaryDir installedRoot, emptyRoot, settingsDir;
    // Declared after the folders so that it is destroyed before them: its destructor may still
    // write the file, and the folder must exist then.
    std::unique_ptr<QSettings> m_settings;
};

// A given identifier decides alone, even when it is unsupported; only a blank or absent one turns
// to the preferred languages. Those are tried in order: fr-FR has no match, so en-AU decides and
// resolves to en-US.
TEST_F(AppleSpeechSupportTest, ResolvesAGivenIdentifierOrElseThePreferredLanguages)
{
    const struct {
        const char *name;
        std::optional<QString> identifier;
        QStringList preferred;
        std::optional<QString> expected;
    } cases[] = {
        {"given English region", QStringLiteral("en-GB"), {QStringLiteral("de-DE")}, QStringLiteral("en-US")},
        {"given identifier is trimmed", QStringLiteral("  en_US \n"), {}, QStringLiteral("en-US")},
        {"given Chinese does not fall back", QStringLiteral("zh-CN"), {QStringLiteral("en-US")}, std::nullopt},
        {"blank follows the preferred languages", QStringLiteral(" \n "),
         {QStringLiteral("fr-FR"), QStringLiteral("en-AU")}, QStringLiteral("en-US")},
        {"none follows the preferred languages", std::nullopt, {QStringLiteral("en")}, QStringLiteral("en-US")},
        {"no preferred language supported", std::nullopt, {QStringLiteral("zh-CN"), QStringLiteral("ja")},
         std::nullopt},
        {"no preferred languages", std::nullopt, {}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(support(true, c.preferred).resolveLocale(c.identifier), c.expected) << c.name;
}

// Needs no folders or settings, so it does without the fixture.
TEST(AppleSpeechPreferredLanguages, APosixSessionCountsAsUSEnglish)
{
    const QString en = QStringLiteral("en-US");
    EXPECT_EQ(AppleSpeechSupport::preferredLanguagesFrom({QStringLiteral("C")}), QStringList{en});
    // POSIX stands for en-US, which is also listed, and the result holds it once.
    EXPECT_EQ(AppleSpeechSupport::preferredLanguagesFrom({QStringLiteral("POSIX"), en}), QStringList{en});
    EXPECT_EQ(AppleSpeechSupport::preferredLanguagesFrom({QStringLiteral("de-DE"), QStringLiteral("fr")}),
              (QStringList{QStringLiteral("de-DE"), QStringLiteral("fr")}));
    EXPECT_TRUE(AppleSpeechSupport::preferredLanguagesFrom({}).isEmpty());
}

TEST_F(AppleSpeechSupportTest, AvailabilityOfALanguage)
{
    const QString english = QStringLiteral("en-US");
    // The rows depend on their order, since they share one settings file: the third stores en-US,
    // and the fourth gets its ready answer from that even though its folder has no model.
    const struct {
        const char *name;
        bool installed;
        std::optional<QString> identifier;
        Availability expected;
        QStringList storedAfter;
    } cases[] = {
        {"Chinese has no model", true, QStringLiteral("zh-CN"), Availability::unsupportedLocale(), {}},
        {"English model not installed", false, english, Availability::resourceDownloadRequired(english), {}},
        {"English model installed", true, QStringLiteral("en"), Availability::ready(english), {english}},
        // Remembered as ready: answered from the defaults without looking at the disk.
        {"remembered after removal", false, english, Availability::ready(english), {english}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(support(c.installed).availability(c.identifier), c.expected) << c.name;
        EXPECT_EQ(stored(), c.storedAfter) << c.name;
    }
}

// The check split across threads: the query reads the remembered list here,
// the run on a worker touches no defaults, and recording writes what the whole
// check writes, with the same answer.
TEST_F(AppleSpeechSupportTest, ACheckRunOnAWorkerAnswersAsTheWholeCheckAndWritesOnlyWhenRecorded)
{
    const QString english = QStringLiteral("en-US");
    using Check = AppleSpeechSupport::AvailabilityCheck;
    // The second value of an expected check is the locale to remember. It is set only when the run
    // newly found a model; a locale already remembered leaves it empty, as there is nothing to
    // write.
    const struct {
        const char *name;
        bool installed;
        QStringList rememberedBefore;
        std::optional<QString> identifier;
        Check expected;
    } cases[] = {
        {"Chinese has no model", true, {}, QStringLiteral("zh-CN"), {Availability::unsupportedLocale()}},
        {"not installed", false, {}, english, {Availability::resourceDownloadRequired(english)}},
        {"installed, to be remembered", true, {QStringLiteral("de-DE")}, QStringLiteral("en"),
         {Availability::ready(english), english}},
        {"remembered, not looked at", false, {english}, english, {Availability::ready(english)}},
    };
    for (const auto &c : cases) {
        // Resets the list, because the row before may have recorded something.
        settings().setValue(AppleSpeechSupport::readyLocalesKey, c.rememberedBefore);
        const AppleSpeechSupport s = support(c.installed);
        const AppleSpeechSupport::AvailabilityQuery query = s.availabilityQuery(c.identifier);
        EXPECT_EQ(query.rememberedReady, c.rememberedBefore) << c.name;
        Check check;
        // The worker gets its own copy of the query and writes the check by reference. The check
        // may be read only after the join, which also orders that write before the reads below.
        std::thread worker([query, &check] { check = query.run(); });
        worker.join();
        EXPECT_EQ(check, c.expected) << c.name;
        // The run alone must leave the stored list as it was.
        EXPECT_EQ(stored(), c.rememberedBefore) << c.name;

        s.record(check);
        const QStringList afterRecord = stored();
        // The whole check on this thread, from the same start, ends the same.
        settings().setValue(AppleSpeechSupport::readyLocalesKey, c.rememberedBefore);
        EXPECT_EQ(s.availability(c.identifier), check.availability) << c.name;
        EXPECT_EQ(stored(), afterRecord) << c.name;
    }

    // A locale found unsupported is forgotten; a check with no change writes nothing.
    const AppleSpeechSupport s = support(true);
    // The list is deliberately out of sorted order, so a needless rewrite that sorted it would
    // show up in the comparison.
    settings().setValue(AppleSpeechSupport::readyLocalesKey, QStringList{english, QStringLiteral("de-DE")});
    // The third value names the locale to forget. fr-FR is not in the list, and the next check
    // names no locale at all, so neither changes anything.
    s.record({Availability::unsupportedLocale(), std::nullopt, QStringLiteral("fr-FR")});
    s.record({Availability::ready(english)});
    EXPECT_EQ(stored(), (QStringList{english, QStringLiteral("de-DE")}));
    s.record({Availability::unsupportedLocale(), std::nullopt, english});
    EXPECT_EQ(stored(), QStringList{QStringLiteral("de-DE")});
}

TEST_F(AppleSpeechSupportTest, RememberedListStaysSortedWithoutDuplicatesAndIsWrittenOnlyOnChange)
{
    // A map under the key is not a string list; it must read as nothing remembered, although en-US
    // is one of its keys.
    settings().setValue(AppleSpeechSupport::readyLocalesKey, QVariantMap{{QStringLiteral("en-US"), 1}});
    const AppleSpeechSupport s = support(true);
    EXPECT_FALSE(s.isLocaleKnownReady(QStringLiteral("en-US")));

    // Added out of order and with fr-FR twice, to end as de-DE, fr-FR.
    s.markLocaleReady(QStringLiteral("fr-FR"));
    s.markLocaleReady(QStringLiteral("de-DE"));
    s.markLocaleReady(QStringLiteral("fr-FR"));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("de-DE"), QStringLiteral("fr-FR")}));
    EXPECT_TRUE(s.isLocaleKnownReady(QStringLiteral("de-DE")));
    // The lookup needs the exact identifier; a bare language does not match its region.
    EXPECT_FALSE(s.isLocaleKnownReady(QStringLiteral("de")));

    // Marking a remembered locale again writes nothing: the stored value stays as it is.
    settings().setValue(AppleSpeechSupport::readyLocalesKey,
                        QStringList{QStringLiteral("fr-FR"), QStringLiteral("de-DE")});
    // The stored order is unsorted on purpose: had this call written the list, it would come back
    // sorted.
    s.markLocaleReady(QStringLiteral("de-DE"));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("fr-FR"), QStringLiteral("de-DE")}));
}

// The options are the same with or without a model on disk; only the remembered list differs, so
// listing them has a side effect on the settings.
TEST_F(AppleSpeechSupportTest, LocaleOptionsListEverySupportedLocaleAndRememberInstalledOnes)
{
    const std::vector<SpeechLocaleOption> expected{{QStringLiteral("en-US"), QStringLiteral("English (United States)")}};
    EXPECT_EQ(support(false).availableLocaleOptions(), expected);
    EXPECT_EQ(stored(), QStringList{});
    EXPECT_EQ(support(true).availableLocaleOptions(), expected);
    EXPECT_EQ(stored(), QStringList{QStringLiteral("en-US")});
}

} // namespace
