/*
 * Runs the update sheet against a real UpdateStore whose feeds give scripted answers, and checks
 * what the sheet shows and what its buttons do. SheetFixture builds the store on a temporary
 * settings file and collects opened links and copied text in lists. A test that needs a release
 * calls offer(), which scripts an answer and runs a check, then builds the sheet directly or
 * through UpdateSheetPresenter. Clicks go from the sheet to the store and end in the fixture's
 * lists, toasts or settings, where the test reads them.
 */
#include "Views/Update/UpdateAvailableSheet.h"

#include "DesignSystem/Components/AppButton.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Update.h"
#include "Localization/LocalizationStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Update/UpdateStore.h"
#include "Views/Update/UpdateSheetPresenter.h"

#include "support/AsyncTest.h"
#include "support/UpdateTestSupport.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = UpdateManifest::Download::Kind;
const QUrl kPrimary(QStringLiteral("https://updates.kadrel.app/m.json"));
const QUrl kMirror(QStringLiteral("https://mirror.kadrel.app/m.json"));

// Leaving out the size or checksum gives an empty optional. Passing QString() instead gives a
// checksum that is present but empty, the form ChecksumsAndSizes uses for its second download.
UpdateManifest::Download download(Kind kind, const QString &url, std::optional<qint64> size = std::nullopt,
                                  std::optional<QString> sha = std::nullopt)
{
    return {kind, url, size, sha};
}

UpdateManifest manifest(QList<UpdateManifest::Download> downloads)
{
    UpdateManifest m;
    m.schema = 3;
    m.version = QStringLiteral("2.0.0");
    // Above the fixture's installed build 100, so the release counts as newer. The skip test
    // expects this same number in the settings.
    m.build = 200;
    m.publishedAt = QStringLiteral("2026-03-01T08:15:30Z");
    // The tags in the note let a test tell literal text from rendered markup.
    m.notes = std::map<QString, QStringList>{{QStringLiteral("en"), {QStringLiteral("<b>Faster</b> cutting")}}};
    m.minimumSystemVersion = QStringLiteral("Debian 12");
    m.downloads = std::move(downloads);
    return m;
}

struct SheetFixture {
    SheetFixture()
    {
        // An INI file in the temporary folder keeps a skipped build out of the user's own
        // settings, and each fixture starts with none stored.
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
        AppVersion version;
        version.shortVersion = QStringLiteral("1.0");
        version.build = 100;
        version.feedURL = kPrimary;
        version.mirrorURL = kMirror;
        UpdateStore::Options options;
        options.defaults = settings.get();
        options.clock = &clock;
        // Links and copied text land in lists instead of a browser or the clipboard. Both
        // callbacks hold the fixture's address, so the fixture must stay where it was built.
        options.openUrl = [this](const QUrl &url) { opened.append(url); };
        options.copyText = [this](const QString &text) { copied.append(text); };
        store = std::make_unique<UpdateStore>(version, fetcher, &toasts, options);
    }
    // A check that finds `m` on the primary feed (or on the mirror).
    void offer(const UpdateManifest &m, bool fromMirror = false)
    {
        // The primary has to answer that nothing is published before the mirror's answer counts,
        // so a mirror offer scripts both addresses.
        if (fromMirror)
            fetcher->script(kPrimary, UpdateFetchOutcome::notPublished());
        fetcher->script(fromMirror ? kMirror : kPrimary, UpdateFetchOutcome::found(m));
        AsyncTest::run(store->check(true));
    }

    // Members are destroyed in reverse order: the store goes first, while the settings, clock and
    // toasts it points to still exist, and the folder goes last, after the settings file in it is
    // closed.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::shared_ptr<ScriptedFeedFetcher> fetcher = std::make_shared<ScriptedFeedFetcher>();
    ManualScheduleClock clock;
    ToastStore toasts;
    QList<QUrl> opened;
    QStringList copied;
    std::unique_ptr<UpdateStore> store;
};

} // namespace

TEST(UpdateAvailableSheet, WaitsWithoutAManifest)
{
    SheetFixture f;
    UpdateAvailableSheet sheet(f.store.get());
    EXPECT_TRUE(sheet.isWaiting());
    EXPECT_TRUE(sheet.cards().isEmpty());
    EXPECT_EQ(sheet.size(), QSize(620, 600));
}

// Each case lists downloads in published order and the card order expected from them. On the
// primary feed github moves to the front, on the mirror oss does, and the rest keep their order:
// cdn, oss, github becomes github, cdn, oss. One card takes one column, two or three take two.
TEST(UpdateAvailableSheet, CardsColumnsAndTheRecommendedChannel)
{
    struct Case {
        const char *name;
        QList<UpdateManifest::Download> downloads;
        bool fromMirror;
        int columns;
        QList<Kind> order;
    };
    const auto gh = download(Kind::github, QStringLiteral("https://github.com/kadrel-app/kadrel/k"));
    const auto oss = download(Kind::oss, QStringLiteral("https://b.oss-cn-hangzhou.aliyuncs.com/k"));
    const auto cdn = download(Kind::cdn, QStringLiteral("https://cdn.jsdelivr.net/k"));
    // Offered in the first case only, where two downloads must yield a single card.
    const auto untrusted = download(Kind::other, QStringLiteral("https://evil.example/k"));
    const std::vector<Case> cases = {
        {"one trusted download", {gh, untrusted}, false, 1, {Kind::github}},
        {"three, primary feed", {cdn, oss, gh}, false, 2, {Kind::github, Kind::cdn, Kind::oss}},
        {"mirror brings oss first", {cdn, gh, oss}, true, 2, {Kind::oss, Kind::cdn, Kind::github}},
        {"primary feed without github keeps order", {cdn, oss}, false, 2, {Kind::cdn, Kind::oss}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps the manifest and opened links of one case out of the next.
        SheetFixture f;
        f.offer(manifest(c.downloads), c.fromMirror);
        UpdateAvailableSheet sheet(f.store.get());
        ASSERT_FALSE(sheet.isWaiting());
        EXPECT_EQ(sheet.columnCount(), c.columns);
        // Stops the test on a mismatch, because the loop below indexes the cards by the expected
        // order.
        ASSERT_EQ(sheet.cards().size(), c.order.size());
        for (qsizetype i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(sheet.cards()[i].download.kind, c.order[i]);
            EXPECT_EQ(sheet.cards()[i].primary, i == 0);
            EXPECT_EQ(sheet.cards()[i].badge != nullptr, i == 0);
        }
        // The note depends on which feed answered, not on the channels offered: the last case has
        // no github download and still expects the github text.
        EXPECT_EQ(sheet.originNote(), L10n::text(c.fromMirror ? L10nKeys::Update::sheetSourceMirror
                                                               : L10nKeys::Update::sheetSourceGithub));
        ASSERT_TRUE(sheet.downloadButton()->isEnabled());
        sheet.downloadButton()->click();
        EXPECT_EQ(f.opened, QList<QUrl>{QUrl(c.downloads.isEmpty() ? QString() : sheet.cards()[0].download.url)});
    }
}

TEST(UpdateAvailableSheet, ChecksumsAndSizes)
{
    // Sixteen characters are the longest checksum shown whole. With seventeen, the label keeps the
    // first eight and the last four around an ellipsis, so 0123456789ABCDEF0 becomes
    // 01234567…def0. Letters are lowered in both forms.
    const std::vector<std::pair<const char *, const char *>> labels = {
        {"0123456789ABCDEF", "sha256 0123456789abcdef"},
        {"0123456789ABCDEF0", "sha256 01234567…def0"},
        {"", "sha256 "},
    };
    for (const auto &[checksum, label] : labels)
        EXPECT_EQ(UpdateAvailableSheet::checksumLabel(QString::fromLatin1(checksum)), QString::fromUtf8(label)) << checksum;

    SheetFixture f;
    const QString digest = QStringLiteral("ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789");
    // Sizes are shown in decimal units: 12345678 bytes is 12.3 MB, where units of 1024 would give
    // 11.8, and 2048 bytes rounds to 2 kB.
    f.offer(manifest({download(Kind::github, QStringLiteral("https://github.com/k"), 12345678, digest),
                      download(Kind::cdn, QStringLiteral("https://cdn.jsdelivr.net/k"), 2048, QString())}));
    UpdateAvailableSheet sheet(f.store.get());
    ASSERT_EQ(sheet.cards().size(), 2);
    const auto &first = sheet.cards()[0];
    EXPECT_EQ(first.checksumText, QStringLiteral("sha256 abcdef01…6789"));
    ASSERT_TRUE(first.checksumButton);
    EXPECT_EQ(first.checksumButton->toolTip(), L10n::text(L10nKeys::Update::sheetCopyChecksum));
    EXPECT_EQ(first.sizeText, QStringLiteral("12.3 MB"));
    first.checksumButton->click();
    EXPECT_EQ(f.copied, QStringList{digest}); // exactly as published
    EXPECT_EQ(f.toasts.message(), L10n::text(L10nKeys::Update::copied));
    const auto &second = sheet.cards()[1];
    EXPECT_FALSE(second.checksumButton); // empty checksum
    EXPECT_EQ(second.sizeText, QStringLiteral("2 kB"));
}

TEST(UpdateAvailableSheet, TextsAreFilledAndNotesArePlainText)
{
    SheetFixture f;
    UpdateManifest m = manifest({download(Kind::github, QStringLiteral("https://github.com/k"))});
    m.releaseNotesURL = QStringLiteral("https://kadrel.app/notes/2.0");
    f.offer(m);
    UpdateAvailableSheet sheet(f.store.get());
    EXPECT_EQ(sheet.titleText(), L10n::text(L10nKeys::Update::sheetTitle, {QStringLiteral("2.0.0")}));
    // The date comes from the store's own publishedText(), so the expectation holds whatever
    // format the store picks. Dereferencing it requires a published date in the manifest, which
    // manifest() sets.
    EXPECT_EQ(sheet.subtitleText(), L10n::text(L10nKeys::Update::sheetCurrent, {QStringLiteral("1.0"), 100})
                                        + QStringLiteral(" · ")
                                        + L10n::text(L10nKeys::Update::sheetPublished, {*f.store->publishedText()}));
    EXPECT_EQ(sheet.requirementText(), L10n::text(L10nKeys::Update::sheetSystemRequirement, {QStringLiteral("Debian 12")}));
    EXPECT_EQ(sheet.noteLines(), QStringList{QStringLiteral("<b>Faster</b> cutting")});
    // The search reaches nested labels too. A QLabel left on its default format guesses whether
    // its text is rich, and would render the tags in the note.
    for (const QLabel *label : sheet.findChildren<QLabel *>())
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    ASSERT_TRUE(sheet.releaseNotesButton());
    sheet.releaseNotesButton()->click();
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl(QStringLiteral("https://kadrel.app/notes/2.0"))});
}

TEST(UpdateAvailableSheet, ForcedLookAndTheClosingButtons)
{
    // The critical flag alone separates the two rounds. It changes the symbol, shows the force
    // message and hides the skip button, while the cancel button stays in both.
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced" : "available");
        SheetFixture f;
        UpdateManifest m = manifest({download(Kind::github, QStringLiteral("https://github.com/k"))});
        m.critical = forced;
        f.offer(m);
        UpdateSheetPresenter presenter(f.store.get(), nullptr);
        UpdateAvailableSheet *sheet = presenter.sheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->headerSymbol(), forced ? QStringLiteral("exclamationmark.triangle.fill")
                                                : QStringLiteral("arrow.down.circle.fill"));
        EXPECT_EQ(sheet->showsForceMessage(), forced);
        // isHidden() reports an explicit hide, so the answer doesn't depend on the window being on
        // screen.
        EXPECT_EQ(sheet->skipButton()->isHidden(), forced);
        EXPECT_FALSE(sheet->cancelButton()->isHidden());

        // Esc is "later": the sheet closes, nothing is skipped.
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_FALSE(f.store->isSheetPresented());
        // The store's flag drops at once, but the presenter lets go of its sheet later, so this
        // has to wait on the event loop.
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return !presenter.sheet(); }));
        EXPECT_FALSE(f.settings->contains(UpdateStore::skippedBuildKey));
    }

    // Skip stores the build and closes the sheet.
    SheetFixture f;
    // A separate fixture, with a release that is not critical, since the skip button is hidden on
    // a forced one.
    f.offer(manifest({download(Kind::github, QStringLiteral("https://github.com/k"))}));
    UpdateSheetPresenter presenter(f.store.get(), nullptr);
    ASSERT_TRUE(presenter.sheet());
    presenter.sheet()->skipButton()->click();
    EXPECT_EQ(f.settings->value(UpdateStore::skippedBuildKey).toLongLong(), 200);
    EXPECT_FALSE(f.store->isSheetPresented());
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !presenter.sheet(); }));

    // A manual check offers it again; a check that finds nothing newer withdraws it.
    f.offer(manifest({download(Kind::github, QStringLiteral("https://github.com/k"))}));
    // Build 200 is still stored as skipped here, and the manual check shows it regardless.
    ASSERT_TRUE(presenter.sheet());
    // Both addresses need an answer, because a primary with nothing published sends the check on
    // to the mirror.
    f.fetcher->script(kPrimary, UpdateFetchOutcome::notPublished());
    f.fetcher->script(kMirror, UpdateFetchOutcome::notPublished());
    AsyncTest::run(f.store->check(false));
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return !presenter.sheet(); }));
}

TEST(UpdateAvailableSheet, FollowsTheInterfaceLanguage)
{
    SheetFixture f;
    f.offer(manifest({download(Kind::github, QStringLiteral("https://github.com/k"))}));
    // The selection is shared by the whole process, so it is put back at the end for the tests
    // that follow. The checks in between are EXPECT, which lets a failing run still reach that
    // line.
    const auto before = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    UpdateAvailableSheet sheet(f.store.get());
    const QString english = sheet.cancelButton()->text();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("ja")));
    EXPECT_EQ(sheet.cancelButton()->text(), L10n::text(L10nKeys::Update::sheetCancel));
    // Without this, the comparison above would also pass if both languages gave the same text.
    EXPECT_NE(sheet.cancelButton()->text(), english);
    EXPECT_EQ(sheet.titleText(), L10n::text(L10nKeys::Update::sheetTitle, {QStringLiteral("2.0.0")}));
    LocalizationStore::shared().setSelection(before);
}
