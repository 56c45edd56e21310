/*
 * Tests UpdateStore from the feed request to the sheet, the toast and the daily schedule, with
 * every outside effect replaced by something the test can read. A check asks the primary feed and,
 * if that gives no release, the mirror; the outcome sets the state, the stored check time, one log
 * line and, for a manual check only, perhaps a toast. Fixture scripts the feeds and records the
 * random draws, opened links and copied texts. The last test runs the real checker against
 * loopback servers.
 */
#include "Stores/Update/UpdateStore.h"

#include "Foundation/AppLinks.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Update.h"
#include "Services/Update/UpdateChecker.h"
#include "Stores/ToastStore.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpPeer.h"
#include "support/UpdateTestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Kind = UpdateManifest::Download::Kind;
using E = UpdateCheckError;

const QUrl kPrimary(QStringLiteral("https://updates.kadrel.app/manifest.json"));
const QUrl kMirror(QStringLiteral("https://mirror.kadrel.app/manifest.json"));

// Leaves the two optional fields of a download unset.
UpdateManifest::Download download(Kind kind, const QString &url)
{
    return {kind, url, std::nullopt, std::nullopt};
}

// The build also forms the version, so 200 gives "2.200". The downloads come as cdn, github, oss,
// an order that sorting changes for either origin.
UpdateManifest manifest(qint64 build)
{
    UpdateManifest m;
    m.schema = 3;
    m.version = QStringLiteral("2.%1").arg(build);
    m.build = build;
    m.publishedAt = QStringLiteral("2026-01-02T03:04:05Z");
    m.downloads = {download(Kind::cdn, QStringLiteral("https://cdn.jsdelivr.net/k")),
                   download(Kind::github, QStringLiteral("https://github.com/kadrel-app/kadrel/k")),
                   download(Kind::oss, QStringLiteral("https://b.oss-cn-hangzhou.aliyuncs.com/k"))};
    return m;
}

// The store is declared last and so destroyed first, because it holds pointers to the settings,
// the clock and the toasts and its callbacks write into the lists above it.
struct Fixture {
    // With the installed build at 100, manifest(200) is an update and manifest(100) is the running
    // version.
    explicit Fixture(std::optional<QUrl> primary = kPrimary, std::optional<QUrl> mirror = kMirror, qint64 build = 100)
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        version.shortVersion = QStringLiteral("1.0");
        version.build = build;
        version.feedURL = primary;
        version.mirrorURL = mirror;
        make();
    }
    // Acts as a new launch: the store is built again over the same settings, feeds and clock. The
    // old store is released first, so two of them never share the clock and the settings.
    void make()
    {
        store.reset();
        UpdateStore::Options options;
        options.defaults = settings.get();
        options.clock = &clock;
        // Notes the range asked for and answers with one of its ends, which lets a test check both
        // limits of a random wait exactly.
        options.random = [this](qint64 low, qint64 high) {
            draws.append({low, high});
            return pickHigh ? high : low;
        };
        // A fixed moment, so the recorded check time can be compared to the second.
        options.currentTime = [] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC); };
        options.openUrl = [this](const QUrl &url) { opened.append(url); };
        options.copyText = [this](const QString &text) { copied.append(text); };
        store = std::make_unique<UpdateStore>(version, fetcher, &toasts, options);
    }
    void check(bool manual) { AsyncTest::run(store->check(manual)); }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    AppVersion version;
    std::shared_ptr<ScriptedFeedFetcher> fetcher = std::make_shared<ScriptedFeedFetcher>();
    ManualScheduleClock clock;
    // Drops the hide job, so a toast stays until another replaces it and a test can look for it at
    // any later point.
    ToastStore toasts{[](std::chrono::milliseconds, QObject *, std::function<void()>) { return std::function<void()>([] {}); }};
    QList<std::pair<qint64, qint64>> draws;
    bool pickHigh = false;
    QList<QUrl> opened;
    QStringList copied;
    std::unique_ptr<UpdateStore> store;
};

// The start shared by all summary lines, used to pick them out of the captured log.
const QString kSummary = QStringLiteral("update-check ");

} // namespace

TEST(UpdateStore, WithoutFeedsACheckFailsAndOnlyAManualOneSaysSo)
{
    Fixture f(std::nullopt, std::nullopt);
    LogCapture log("com.kadrel.app.update");
    EXPECT_FALSE(f.store->hasFeeds());
    EXPECT_FALSE(f.store->isConfigured());
    f.store->start(); // no schedule at all
    EXPECT_TRUE(f.clock.pending().isEmpty());
    // The silent check comes first: a toast from the manual one would stay and hide whether this
    // one had stayed quiet.
    f.check(false);
    EXPECT_EQ(f.store->state(), UpdateState::failed);
    EXPECT_FALSE(f.toasts.message());
    f.check(true);
    EXPECT_EQ(f.toasts.message(), L10n::text(L10nKeys::Update::errorNotConfigured));
    EXPECT_EQ(f.toasts.kind(), ToastKind::warning);
    EXPECT_TRUE(f.fetcher->calls().isEmpty());
    // A check that had no feed to ask does not count as a check, so no time is recorded and no
    // summary is logged.
    EXPECT_FALSE(f.store->lastCheckedAt());
    EXPECT_TRUE(log.starting(kSummary).isEmpty());
}

TEST(UpdateStore, FeedListAndTimeouts)
{
    struct Case {
        const char *name;
        std::optional<QUrl> primary, mirror;
        QList<std::pair<QUrl, std::chrono::milliseconds>> expected;
    };
    // The primary gets 4 s and the mirror 8 s. A mirror equal to the primary is dropped, so that
    // address is asked once, with the primary's 4 s.
    const std::vector<Case> cases = {
        {"both", kPrimary, kMirror, {{kPrimary, 4000ms}, {kMirror, 8000ms}}},
        {"mirror equal to primary", kPrimary, kPrimary, {{kPrimary, 4000ms}}},
        {"mirror only", std::nullopt, kMirror, {{kMirror, 8000ms}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.primary, c.mirror);
        f.check(false); // every fetch fails: all feeds are tried
        // Guards the loop below, which reads the calls by the index of the expected list.
        ASSERT_EQ(f.fetcher->calls().size(), c.expected.size());
        for (qsizetype i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(f.fetcher->calls()[i].url, c.expected[i].first);
            EXPECT_EQ(f.fetcher->calls()[i].timeout, c.expected[i].second);
        }
    }
}

TEST(UpdateStore, WalksTheFeedsAndLogsOneSummary)
{
    using Answer = ScriptedFeedFetcher::Answer;
    const Answer newer = UpdateFetchOutcome::found(manifest(200));
    // The installed build is 100 as well, so this release is not newer.
    const Answer same = UpdateFetchOutcome::found(manifest(100));
    const Answer notPublished = UpdateFetchOutcome::notPublished();
    const Answer timeout = E(E::Kind::timeout);
    struct Case {
        const char *name;
        QList<Answer> primary, mirror;
        UpdateState state;
        const char *summary;
        bool checkTimeRecorded;
        QString manualToast;
    };
    // In the summary, hit names the feed whose answer settled the check and degrade lists why
    // feeds were passed over. With both unpublished the mirror's answer is final, so degrade shows
    // only the primary's http-404; with a 404 and then a time-out nothing settles it and both
    // reasons appear. When the check fails, the last reason picks the toast.
    const std::vector<Case> cases = {
        {"primary times out, mirror has a newer build", {timeout}, {newer}, UpdateState::available,
         "update-check hit=mirror degrade=timeout result=available", true, {}},
        {"primary answers", {newer}, {}, UpdateState::available, "update-check hit=primary degrade=- result=available",
         true, {}},
        {"both unpublished", {notPublished}, {notPublished}, UpdateState::upToDate,
         "update-check hit=mirror degrade=http-404 result=upToDate", true, L10n::text(L10nKeys::Update::upToDate)},
        {"unpublished then time-out", {notPublished}, {timeout}, UpdateState::failed,
         "update-check hit=none degrade=http-404,timeout result=failed", false,
         L10n::text(L10nKeys::Update::errorNetwork)},
        {"same build", {same}, {}, UpdateState::upToDate, "update-check hit=primary degrade=- result=upToDate", true,
         L10n::text(L10nKeys::Update::upToDate)},
        {"server error then refused manifest", {E::httpStatus(500)}, {E(E::Kind::noDownloads)}, UpdateState::failed,
         "update-check hit=none degrade=http-500,invalid-manifest result=failed", false,
         L10n::text(L10nKeys::Update::errorInvalidPayload)},
    };
    for (const Case &c : cases) {
        for (const bool manual : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (manual ? " (manual)" : " (scheduled)"));
            // A new fixture for each pass, because toasts and the recorded check time would
            // otherwise carry over into the next one.
            Fixture f;
            for (const Answer &a : c.primary)
                f.fetcher->script(kPrimary, a);
            for (const Answer &a : c.mirror)
                f.fetcher->script(kMirror, a);
            LogCapture log("com.kadrel.app.update");
            f.check(manual);
            EXPECT_EQ(f.store->state(), c.state);
            EXPECT_EQ(log.starting(kSummary), QStringList{QString::fromLatin1(c.summary)});
            EXPECT_EQ(f.store->lastCheckedAt().has_value(), c.checkTimeRecorded);
            EXPECT_EQ(f.settings->contains(UpdateStore::lastCheckedAtKey), c.checkTimeRecorded);
            // A found release has an empty text here, since it is shown by the sheet even when the
            // user asked for the check.
            EXPECT_EQ(f.toasts.message().value_or(QString()), manual ? c.manualToast : QString());
            // Being up to date leaves no manifest, even though the feed delivered one for the same
            // build.
            EXPECT_EQ(f.store->manifest().has_value(), c.state == UpdateState::available);
            EXPECT_FALSE(f.store->isChecking());
        }
    }
}

TEST(UpdateStore, AFailureKeepsWhatWasFoundAndAStaleOfferIsWithdrawn)
{
    Fixture f;
    f.fetcher->script(kPrimary, UpdateFetchOutcome::found(manifest(200)));
    f.check(false);
    ASSERT_TRUE(f.store->isSheetPresented());
    const auto checkedAt = f.store->lastCheckedAt();
    f.check(false); // nothing scripted: both feeds fail
    EXPECT_EQ(f.store->state(), UpdateState::failed);
    EXPECT_TRUE(f.store->manifest());
    EXPECT_EQ(f.store->manifestOrigin(), UpdateFeedOrigin::primary);
    EXPECT_EQ(f.store->lastCheckedAt(), checkedAt);
    EXPECT_TRUE(f.store->isSheetPresented());

    // Unlike a failure, two answers saying that nothing is published are a result, so the earlier
    // offer has to go.
    f.fetcher->script(kPrimary, UpdateFetchOutcome::notPublished());
    f.fetcher->script(kMirror, UpdateFetchOutcome::notPublished());
    f.check(false);
    EXPECT_FALSE(f.store->manifest());
    EXPECT_FALSE(f.store->manifestOrigin());
    EXPECT_FALSE(f.store->isSheetPresented()); // the sheet never waits without a release
}

TEST(UpdateStore, SkippedAndForcedReleases)
{
    Fixture f;
    f.settings->setValue(UpdateStore::skippedBuildKey, 200);
    // The fixture has already built a store, so a second one is needed to read the skipped build
    // just written.
    f.make();
    EXPECT_EQ(f.store->skippedBuild(), 200);

    f.fetcher->script(kPrimary, UpdateFetchOutcome::found(manifest(200)));
    f.check(false);
    EXPECT_EQ(f.store->state(), UpdateState::available);
    EXPECT_FALSE(f.store->isSheetPresented()); // skipped, not forced, not asked for

    f.fetcher->script(kPrimary, UpdateFetchOutcome::found(manifest(200)));
    f.check(true);
    EXPECT_TRUE(f.store->isSheetPresented()); // the user asked
    EXPECT_FALSE(f.toasts.message());

    // Closed by hand, so that the next true value can only come from a new check.
    f.store->setSheetPresented(false);
    UpdateManifest forced = manifest(200);
    // A critical release changes the state from available to forced and overrides the skipped
    // build 200.
    forced.critical = true;
    // Two rounds show that closing the sheet of a forced release does not silence it: the next
    // check brings it back.
    for (int i = 0; i < 2; ++i) {
        f.fetcher->script(kPrimary, UpdateFetchOutcome::found(forced));
        f.check(false);
        EXPECT_EQ(f.store->state(), UpdateState::forced);
        EXPECT_TRUE(f.store->isSheetPresented());
        f.store->setSheetPresented(false);
    }

    // A later build is offered again.
    f.fetcher->script(kPrimary, UpdateFetchOutcome::found(manifest(201)));
    f.check(false);
    EXPECT_TRUE(f.store->isSheetPresented());
}

TEST(UpdateStore, SkipRecordsTheBuildOnlyWithAManifest)
{
    Fixture f;
    QSignalSpy skipped(f.store.get(), &UpdateStore::skippedBuildChanged);
    // Without a manifest there is no build to record, so neither the signal nor the settings entry
    // may appear.
    f.store->skipCurrentVersion();
    EXPECT_EQ(skipped.count(), 0);
    EXPECT_FALSE(f.settings->contains(UpdateStore::skippedBuildKey));

    f.fetcher->script(kPrimary, UpdateFetchOutcome::found(manifest(300)));
    f.check(false);
    ASSERT_TRUE(f.store->isSheetPresented());
    f.store->skipCurrentVersion();
    EXPECT_EQ(f.settings->value(UpdateStore::skippedBuildKey).toLongLong(), 300);
    EXPECT_EQ(f.store->skippedBuild(), 300);
    EXPECT_FALSE(f.store->isSheetPresented());
    // Skipping closes the sheet but does not withdraw the release.
    EXPECT_EQ(f.store->state(), UpdateState::available);

    f.make(); // read back at the next launch, with the last check time
    EXPECT_EQ(f.store->skippedBuild(), 300);
    EXPECT_EQ(f.store->lastCheckedAt(), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC));
}

TEST(UpdateStore, DownloadOrderFollowsTheOrigin)
{
    // Reduces a list to its kinds, so that the comparisons below look at the order alone.
    const auto kinds = [](const QList<UpdateManifest::Download> &list) {
        QList<Kind> out;
        for (const auto &d : list)
            out.append(d.kind);
        return out;
    };
    const QList<UpdateManifest::Download> list = manifest(1).downloads; // cdn, github, oss
    // The primary origin moves github to the front, and cdn and oss keep their order behind it.
    EXPECT_EQ(kinds(UpdateStore::sortedDownloads(list, UpdateFeedOrigin::primary)),
              QList<Kind>({Kind::github, Kind::cdn, Kind::oss}));
    // The mirror origin puts oss first and github last.
    EXPECT_EQ(kinds(UpdateStore::sortedDownloads(list, UpdateFeedOrigin::mirror)),
              QList<Kind>({Kind::oss, Kind::cdn, Kind::github}));
    // Without a known origin the list keeps the order of the manifest.
    EXPECT_EQ(kinds(UpdateStore::sortedDownloads(list, std::nullopt)), kinds(list));
    // When the preferred kind is absent, nothing else is moved up in its place.
    const QList<UpdateManifest::Download> noGithub = {list[0], list[2]};
    EXPECT_EQ(kinds(UpdateStore::sortedDownloads(noGithub, UpdateFeedOrigin::primary)), kinds(noGithub));

    Fixture f(std::nullopt, kMirror);
    UpdateManifest m = manifest(200);
    // A fourth entry that must not be offered: of four downloads three remain, one as the primary
    // and two as secondary.
    m.downloads.append(download(Kind::other, QStringLiteral("https://evil.example/k")));
    f.fetcher->script(kMirror, UpdateFetchOutcome::found(m));
    f.check(false);
    EXPECT_EQ(f.store->manifestOrigin(), UpdateFeedOrigin::mirror);
    EXPECT_EQ(kinds(f.store->prioritizedDownloads()), QList<Kind>({Kind::oss, Kind::cdn, Kind::github}));
    EXPECT_EQ(f.store->primaryDownload()->kind, Kind::oss);
    EXPECT_EQ(f.store->secondaryDownloads().size(), 2);
    f.store->openPrimaryDownload();
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl(QStringLiteral("https://b.oss-cn-hangzhou.aliyuncs.com/k"))});
}

TEST(UpdateStore, OpeningAndCopying)
{
    Fixture f;
    // Plain http is not opened, although the host is the one used in the manifests.
    f.store->openDownload(download(Kind::cdn, QStringLiteral("http://cdn.jsdelivr.net/k")));
    // The scheme must be written in lower case, so this spelling is turned down as well.
    f.store->openDownload(download(Kind::cdn, QStringLiteral("HTTPS://cdn.jsdelivr.net/k")));
    f.store->openReleaseNotes(); // no manifest
    EXPECT_TRUE(f.opened.isEmpty());

    UpdateManifest m = manifest(200);
    // Being https is not enough for the release notes: a link to this host is not opened either.
    m.releaseNotesURL = QStringLiteral("https://evil.example/notes");
    f.fetcher->script(kPrimary, UpdateFetchOutcome::found(m));
    f.check(false);
    f.store->openReleaseNotes();
    EXPECT_TRUE(f.opened.isEmpty());

    f.store->openWebsite();
    // Exactly one entry, so the refused links above left nothing behind.
    EXPECT_EQ(f.opened, QList<QUrl>{AppLinks::website()});

    f.store->copyChecksum(QStringLiteral("ABCdef"));
    // The checksum is copied with its upper and lower case unchanged.
    EXPECT_EQ(f.copied, QStringList{QStringLiteral("ABCdef")});
    EXPECT_EQ(f.toasts.message(), L10n::text(L10nKeys::Update::copied));
    EXPECT_EQ(f.toasts.kind(), ToastKind::success);
}

TEST(UpdateStore, ACheckStartedDuringAnotherDoesNothing)
{
    Fixture f;
    FetchGate gate;
    // Fetches now wait at the gate, which keeps the first check in the middle of its work.
    f.fetcher->hold = &gate;
    f.fetcher->script(kPrimary, UpdateFetchOutcome::found(manifest(200)));
    QSignalSpy changes(f.store.get(), &UpdateStatus::changed);
    // The task runs at once up to the held fetch, so the checking state can be read without
    // turning the event loop.
    QCoro::Task<void> first = f.store->check(false);
    EXPECT_TRUE(f.store->isChecking());
    EXPECT_EQ(f.store->state(), UpdateState::checking);
    const int changesBefore = changes.count();
    // Even a manual check gives way to a running one: no state change, no toast and no second
    // fetch.
    AsyncTest::run(f.store->check(true)); // returns at once
    EXPECT_EQ(changes.count(), changesBefore);
    EXPECT_FALSE(f.toasts.message());
    EXPECT_EQ(f.fetcher->calls().size(), 1);
    // Taken away before the gate opens, so that no later fetch would wait there; the one already
    // waiting is let go by open().
    f.fetcher->hold = nullptr;
    gate.open();
    AsyncTest::run(std::move(first));
    EXPECT_EQ(f.store->state(), UpdateState::available);
    EXPECT_FALSE(f.store->isChecking());
}

TEST(UpdateStore, ScheduleChecksTenToFifteenSecondsAfterStartThenDailyWithJitter)
{
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "highest draws" : "lowest draws");
        Fixture f;
        f.pickHigh = high;
        const auto started = f.clock.now();
        f.store->start();
        // A second start must add neither another wait nor another draw.
        f.store->start(); // once only
        ASSERT_EQ(f.clock.pending().size(), 1);
        // The first wait is drawn from 10 to 15 seconds.
        EXPECT_EQ(f.draws, (QList<std::pair<qint64, qint64>>{{10, 15}}));
        EXPECT_EQ(f.clock.pending().first()->deadline - started, std::chrono::seconds(high ? 15 : 10));
        // Nothing is fetched before the first wait is over.
        EXPECT_TRUE(f.fetcher->calls().isEmpty());

        f.fetcher->script(kPrimary, UpdateFetchOutcome::notPublished());
        f.fetcher->script(kMirror, UpdateFetchOutcome::notPublished());
        ASSERT_TRUE(f.clock.fireNext());
        // The next wait is queued once the check has ended, so its appearance marks the end of the
        // check.
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return f.clock.pending().size() == 1; }));
        EXPECT_EQ(f.store->state(), UpdateState::upToDate);
        EXPECT_EQ(f.draws.last(), (std::pair<qint64, qint64>{-7200, 7200}));
        const auto checkEnded = f.clock.now();
        // A day of 86400 s plus a draw from -7200 to 7200: the lowest gives 79200 s (22 h), the
        // highest 93600 s (26 h), counted from the end of the check.
        EXPECT_EQ(f.clock.pending().first()->deadline - checkEnded, std::chrono::seconds(high ? 93600 : 79200));

        // The next wait fires a scheduled (silent) check again.
        ASSERT_TRUE(f.clock.fireNext());
        ASSERT_TRUE(AsyncTest::waitUntil([&] { return f.clock.pending().size() == 1; }));
        // Two checks with two feeds each. The second check has nothing scripted and fails, but as
        // a scheduled one it shows no toast.
        EXPECT_EQ(f.fetcher->calls().size(), 4);
        EXPECT_FALSE(f.toasts.message());
        // Destroying the store must remove its wait from the clock, as nothing may fire for it
        // afterwards.
        f.store.reset(); // cancels the wait
        EXPECT_TRUE(f.clock.pending().isEmpty());
    }
}

// The real checker against loopback HTTPS peers: the primary never finishes
// its answer, the mirror serves a newer release.
TEST(UpdateStore, PrimaryTimeOutFallsBackToTheMirrorOverTheNetwork)
{
    FakeHttpPeer primary(FakeHttpPeer::Tls);
    primary.setResponder([](const FakeHttpPeer::Recorded &) {
        FakeHttpPeer::Reply reply{200, "{}"};
        // The reply is left unfinished, so the request can end only through the client's time-out.
        reply.stall = true;
        return reply;
    });
    FakeHttpPeer mirror(FakeHttpPeer::Tls);
    mirror.enqueue({200,
                    R"({"schema":3,"version":"9.0","build":900,"publishedAt":"2026-01-02T03:04:05Z",)"
                    R"("downloads":[{"kind":"oss","url":"https://b.oss-cn-hangzhou.aliyuncs.com/k"}]})",
                    {}});
    AppVersion version;
    version.build = 1;
    // The address passes through the same check as a configured feed and yields an optional, which
    // may be empty.
    version.feedURL = AppVersion::allowedURL(QString::fromLatin1(primary.baseUrl("/m.json")));
    version.mirrorURL = AppVersion::allowedURL(QString::fromLatin1(mirror.baseUrl("/m.json")));
    // Without both addresses the fallback would not be tested, so the test stops here.
    ASSERT_TRUE(version.feedURL && version.mirrorURL);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
    ManualScheduleClock clock;
    UpdateStore::Options options;
    options.defaults = &settings;
    options.clock = &clock;
    // Shortens the primary's usual 4 s, so the test does not have to wait that long for the
    // time-out.
    options.primaryTimeout = 300ms;
    ToastStore toasts;
    UpdateStore store(version, std::make_shared<UpdateChecker>(), &toasts, options);
    LogCapture log("com.kadrel.app.update");
    AsyncTest::run(store.check(false));
    EXPECT_EQ(log.starting(kSummary), QStringList{QStringLiteral("update-check hit=mirror degrade=timeout result=available")});
    EXPECT_EQ(store.state(), UpdateState::available);
    // Makes sure that there is a manifest before its build is read through the optional.
    ASSERT_TRUE(store.manifest());
    EXPECT_EQ(store.manifest()->build, 900);
    EXPECT_EQ(store.manifestOrigin(), UpdateFeedOrigin::mirror);
    // The mirror is asked once, with no repeat after its valid answer.
    EXPECT_EQ(mirror.requests().size(), 1);
}
