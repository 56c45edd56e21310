/*
 * Exercises the process-wide table of published texts: lookup and formatting, error messages built
 * from it, and publication while another thread reads. Tests built on the fixture publish a table
 * through the shared snapshot and read it back either directly or through L10nRuntime and
 * KadrelError. Since that table is global, the fixture clears it first and a guard restores it.
 * The last test needs no table and checks the choice of plural forms alone.
 */
#include "Localization/L10nKeys.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Welcome.h"
#include "Localization/L10nRuntime.h"
#include "Localization/L10nRuntimeSnapshot.h"
#include "Models/KadrelError.h"
#include "support/PublishedTextsGuard.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

namespace {

class SnapshotTest : public ::testing::Test
{
protected:
    // Each test starts from no texts at all and leaves those it found.
    void SetUp() override { publish({}); }
    // Replaces the whole table and the locale: keys of an earlier publish() that are not passed
    // again are gone.
    static void publish(std::initializer_list<std::pair<const char *, L10nEntry>> entries,
                        const QLocale &locale = QLocale::c())
    {
        QHash<QString, L10nEntry> table;
        for (const auto &[key, entry] : entries)
            table.insert(QString::fromUtf8(key), entry);
        L10nRuntimeSnapshot::shared().publish(table, locale);
    }

    // As a member it is constructed before SetUp() runs, so it exists before the empty table is
    // published.
    const PublishedTextsGuard texts;
};

} // namespace

TEST_F(SnapshotTest, LookupRules)
{
    // With nothing published, a lookup gives back the key itself.
    EXPECT_EQ(L10nRuntime::text(L10nKeys::Common::ok), QStringLiteral("common.ok"));
    L10nPluralForms forms;
    forms.one = QStringLiteral("%d file");
    forms.other = QStringLiteral("%d files");
    publish({{"common.ok", L10nEntry::text(QStringLiteral("OK"))},
             {"common.more", L10nEntry::text(QStringLiteral("50%% more"))},
             {"common.frames", L10nEntry::plural(forms)}});
    auto &snap = L10nRuntimeSnapshot::shared();
    EXPECT_EQ(snap.text(QStringLiteral("common.ok")), QStringLiteral("OK"));
    // Without arguments the text is returned as it stands, so "%%" stays doubled; with arguments,
    // as in the next line, it is formatted and becomes a single percent sign.
    EXPECT_EQ(snap.text(QStringLiteral("common.more")), QStringLiteral("50%% more"));
    EXPECT_EQ(snap.text(QStringLiteral("common.more"), {1}), QStringLiteral("50% more"));
    // The C locale selects "other" even for 1, although a "one" form exists.
    EXPECT_EQ(snap.text(QStringLiteral("common.frames"), {1}), QStringLiteral("1 files"));
    EXPECT_EQ(snap.text(QStringLiteral("common.save"), {1}), QStringLiteral("common.save"));
}

TEST_F(SnapshotTest, KadrelErrorMessagesAreMadeWhenAsked)
{
    // Created while the table is empty and asked again after each publication, which shows that
    // the text is not fixed at construction. The percent sign checks that the detail is inserted
    // and not read as a format.
    const KadrelError io = KadrelError::fileIOFailed(QStringLiteral("disk 100% full"));
    EXPECT_EQ(io.message(), QStringLiteral("error.fileIOFailed"));
    publish({{"error.fileIOFailed", L10nEntry::text(QStringLiteral("File error: %@"))},
             {"error.processTerminated", L10nEntry::text(QStringLiteral("Terminated"))},
             {"error.hardwareEncoderUnavailable", L10nEntry::text(QStringLiteral("No hardware: %@"))},
             {"error.noAudioTrack", L10nEntry::text(QStringLiteral("No audio"))},
             {"error.waveformFailed", L10nEntry::text(QStringLiteral("Waveform failed"))}});
    EXPECT_EQ(io.message(), QStringLiteral("File error: disk 100% full"));
    EXPECT_STREQ(io.what(), "File error: disk 100% full");
    EXPECT_EQ(KadrelError::processTerminatedBySignal().message(), QStringLiteral("Terminated"));
    // The list of encoders does not alter the message.
    EXPECT_EQ(KadrelError::hardwareEncoderUnavailable({QStringLiteral("a")}).message(),
              KadrelError::hardwareEncoderUnavailable({}).message());
    // This text is passed through as given: an empty one stays empty and "%d" is not treated as a
    // placeholder.
    EXPECT_EQ(KadrelError::cloudPrecheck(QString()).message(), QString());
    EXPECT_EQ(KadrelError::cloudPrecheck(QStringLiteral("Top up %d")).message(), QStringLiteral("Top up %d"));
    EXPECT_EQ(KadrelError::waveformFailed(QStringLiteral("x")).message(), QStringLiteral("Waveform failed"));
    EXPECT_EQ(KadrelError::exportSettingsUnavailable().message(), QStringLiteral("error.exportSettingsUnavailable"));

    publish({{"error.fileIOFailed", L10nEntry::text(QStringLiteral("Ошибка файла: %@"))}});
    EXPECT_EQ(io.message(), QStringLiteral("Ошибка файла: disk 100% full"));
}

TEST_F(SnapshotTest, ReadersDuringPublicationSeeOneWholeTable)
{
    // Two full tables in which every key has the same value, so a single text read tells which
    // table it came from.
    QHash<QString, L10nEntry> a, b;
    for (const auto &entry : L10nKeys::all()) {
        a.insert(QString::fromUtf8(entry.rawKey), L10nEntry::text(QStringLiteral("A")));
        b.insert(QString::fromUtf8(entry.rawKey), L10nEntry::text(QStringLiteral("B")));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    QThread *reader = QThread::create([&] {
        while (!stop) {
            const QString first = L10nRuntime::text(L10nKeys::Common::ok);
            const QString locale = L10nRuntimeSnapshot::shared().locale().name();
            const QString last = L10nRuntime::text(L10nKeys::Welcome::title);
            Q_UNUSED(locale);
            if (first != QStringLiteral("A") && first != QStringLiteral("B"))
                ++mixed;
            Q_UNUSED(last);
        }
    });
    reader->start();
    // Even rounds publish b with the Russian locale and odd rounds a with the C locale, so table
    // and locale change together.
    for (int i = 0; i < 200; ++i)
        L10nRuntimeSnapshot::shared().publish(i % 2 ? a : b, i % 2 ? QLocale::c() : QLocale(QLocale::Russian));
    // The reader loops until this is set; waiting first would never return.
    stop = true;
    reader->wait();
    delete reader;
    EXPECT_EQ(mixed, 0);
}

TEST(L10nPluralForms, RussianAndEnglishRules)
{
    L10nPluralForms f;
    f.one = QStringLiteral("one");
    f.few = QStringLiteral("few");
    f.many = QStringLiteral("many");
    f.other = QStringLiteral("other");
    // The last two digits decide: 21 and 101 take "one" but 11 and 111 take "many", and 22 takes
    // "few" but 12 "many". The sign is ignored, so -1 counts as 1.
    const std::pair<qint64, const char *> ru[] = {{1, "one"}, {21, "one"}, {101, "one"}, {-1, "one"},
                                                  {2, "few"}, {4, "few"}, {22, "few"}, {104, "few"},
                                                  {0, "many"}, {5, "many"}, {11, "many"}, {12, "many"},
                                                  {14, "many"}, {20, "many"}, {111, "many"}};
    for (const auto &[n, form] : ru) {
        EXPECT_EQ(f.form(n, QStringLiteral("ru")).toStdString(), form) << n;
        // The language is recognised in any letter case and with a region after it.
        EXPECT_EQ(f.form(n, QStringLiteral("RU-ru")).toStdString(), form) << n;
    }
    EXPECT_EQ(f.form(1, QStringLiteral("en-GB")), QStringLiteral("one"));
    EXPECT_EQ(f.form(0, QStringLiteral("en")), QStringLiteral("other"));
    // English uses "one" for exactly 1, so -1 differs here from the Russian rule.
    EXPECT_EQ(f.form(-1, QStringLiteral("en")), QStringLiteral("other"));
    // Japanese has no separate singular, so the "one" form is passed over although it is filled
    // in.
    EXPECT_EQ(f.form(1, QStringLiteral("ja")), QStringLiteral("other"));
    L10nPluralForms onlyOther;
    onlyOther.other = QStringLiteral("x");
    // 3 calls for "few" in Russian; as that form is empty, "other" takes its place.
    EXPECT_EQ(onlyOther.form(3, QStringLiteral("ru")), QStringLiteral("x"));
    // The smallest qint64 has no positive counterpart, so simply negating it would overflow. It
    // ends in 08, which gives "many".
    EXPECT_EQ(f.form(std::numeric_limits<qint64>::min(), QStringLiteral("ru")), QStringLiteral("many"));
}
