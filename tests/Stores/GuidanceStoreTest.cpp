/*
 * Exercises a store that shows introductory guides one at a time, records dismissed ones in
 * QSettings and pauses before offering the next. The fixture gives each test its own settings file
 * and a scheduler that holds delayed advances until the test runs them, so the pause takes no real
 * time. A typical test loads a video, dismisses the shown guide, runs the queued job and checks
 * the active guide, the stored flags and the signal counts. Settings outlive the stores built on
 * them, so a second store can play a restart. One test uses the store's own timer instead.
 */
#include "Stores/GuidanceStore.h"

#include "Foundation/BuildInfo.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

using Guide = GuidanceStore::Guide;
using namespace std::chrono_literals;

// Delayed advances that run only when the test says so. A job cancelled by
// the store is kept, so a test can also play one whose cancellation came late.
class ManualScheduler
{
public:
    // One recorded scheduling request: the three arguments as passed, plus the flag that its
    // cancel function sets.
    struct Job {
        std::chrono::milliseconds delay;
        // QPointer turns null when the object is destroyed, which lets runAll() skip jobs whose
        // context is gone.
        QPointer<QObject> context;
        std::function<void()> action;
        // Shared with the cancel function, so cancelling still reaches the job after the vector
        // has grown or been moved from.
        std::shared_ptr<bool> cancelled;
    };

    // The returned function captures this object by pointer, so the scheduler must stay in place
    // and outlive any store that may still schedule through it.
    GuidanceStore::Scheduler scheduler()
    {
        return [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> action) {
            auto cancelled = std::make_shared<bool>(false);
            jobs.push_back({delay, context, std::move(action), cancelled});
            // Cancelling only sets the flag and leaves the job in the list, so jobs.size() counts
            // cancelled jobs too.
            return std::function<void()>([cancelled] { *cancelled = true; });
        };
    }

    // Runs every job that was not cancelled (all of them with `ignoreCancel`).
    void runAll(bool ignoreCancel = false)
    {
        // Take the jobs out before running them: an action may schedule another job, and pushing
        // into the vector being looped over could invalidate the iteration. Such a new job waits
        // for the next runAll().
        std::vector<Job> due = std::move(jobs);
        jobs.clear();
        for (Job &job : due) {
            // ignoreCancel lifts only the cancel check. A job whose context was destroyed is still
            // skipped.
            if ((ignoreCancel || !*job.cancelled) && job.context)
                job.action();
        }
    }

    // Kept in scheduling order and public, so tests can check a delay or a cancel flag, or call an
    // action directly.
    std::vector<Job> jobs;
};

// Members are destroyed in reverse order, so QSettings writes its file out before the temporary
// directory is removed.
struct GuidanceFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    ManualScheduler clock;

    void SetUp() override
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }

    // Builds a store on the shared settings and the manual scheduler. Calling it twice with the
    // same major version plays a restart; passing nullopt leaves the version to BuildInfo.
    std::unique_ptr<GuidanceStore> makeStore(std::optional<QString> major = QStringLiteral("1"))
    {
        GuidanceStore::Options options;
        // A plain pointer: the fixture keeps ownership, so the settings survive the store.
        options.defaults = settings.get();
        options.majorVersionOverride = std::move(major);
        options.scheduler = clock.scheduler();
        return std::make_unique<GuidanceStore>(std::move(options));
    }

    // Reads through the same QSettings object the store was given, so no sync is needed. A key
    // that was never written gives an invalid QVariant, which differs from a stored false.
    QVariant stored(const QString &key) const { return settings->value(key); }
    QVariant stored(Guide guide) const { return settings->value(GuidanceStore::storageKey(guide)); }
};

} // namespace

TEST(GuidanceStoreStatics, GuidesHaveRawValuesAndStorageKeys)
{
    // The order matters as well as the content, because guides are offered in this sequence.
    EXPECT_EQ(allCases<Guide>(), (QList<Guide>{Guide::timeline, Guide::waveform, Guide::quickCut}));
    EXPECT_EQ(rawValue(Guide::quickCut), QStringLiteral("quickCut"));
    // The keys are spelled out because flags saved under them must be found again on a later
    // start; a renamed key would make a seen guide look unseen.
    EXPECT_EQ(GuidanceStore::storageKey(Guide::timeline), QStringLiteral("guidance.timeline.v1"));
    EXPECT_EQ(GuidanceStore::storageKey(Guide::waveform), QStringLiteral("guidance.waveform.v1"));
    EXPECT_EQ(GuidanceStore::storageKey(Guide::quickCut), QStringLiteral("guidance.quickCut.v1"));
    EXPECT_EQ(fromRawValue<Guide>(QStringLiteral("waveform")), Guide::waveform);
    // Matching is case-sensitive, and an unknown name gives nullopt.
    EXPECT_EQ(fromRawValue<Guide>(QStringLiteral("Waveform")), std::nullopt);
}

TEST(GuidanceStoreStatics, MajorVersionTable)
{
    // The result is the first non-empty part between dots, so ".5" gives "5". With no such part,
    // "..." comes back whole, while missing or empty input gives "0".
    const struct {
        std::optional<QString> input;
        const char *expected;
    } cases[] = {
        {std::nullopt, "0"},
        {QString(), "0"},
        {QStringLiteral("2.3.1"), "2"},
        {QStringLiteral("10"), "10"},
        {QStringLiteral(".5"), "5"},
        {QStringLiteral("..."), "..."},
        {QStringLiteral("beta"), "beta"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GuidanceStore::majorVersion(c.input), QString::fromLatin1(c.expected))
            << (c.input ? c.input->toStdString() : std::string("<none>"));
}

TEST_F(GuidanceFixture, FirstStartRecordsVersionAndShowsNothing)
{
    auto store = makeStore(QStringLiteral("3"));
    EXPECT_FALSE(store->hasSeenTimeline());
    EXPECT_FALSE(store->hasSeenWaveform());
    EXPECT_FALSE(store->hasSeenQuickCut());
    EXPECT_EQ(store->activeGuide(), std::nullopt);
    EXPECT_EQ(stored(GuidanceStore::lastResetVersionKey()).toString(), QStringLiteral("3"));
    // Nothing cleared: the flags were never written.
    for (Guide guide : allCases<Guide>())
        EXPECT_FALSE(stored(guide).isValid());

    // The timeline guide needs no setAnchorVisible() call, unlike the other two.
    store->handleVideoLoaded();
    EXPECT_EQ(store->activeGuide(), Guide::timeline);
}

TEST_F(GuidanceFixture, NewMajorVersionClearsTheSeenFlags)
{
    // Only a differing major version clears the flags: a stored "1" against build "1.4" keeps
    // them, against "2.0" clears them and records "2".
    const struct {
        const char *stored;
        const char *buildVersion;
        bool cleared;
        const char *recorded;
    } cases[] = {
        {"1", "1.4", false, "1"},
        {"1", "2.0", true, "2"},
        {"1", "", true, "0"}, // no version in the build reads as "0"
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.buildVersion);
        // The rows share one settings file, so each starts from an empty one.
        settings->clear();
        settings->setValue(GuidanceStore::lastResetVersionKey(), QString::fromLatin1(c.stored));
        for (Guide guide : allCases<Guide>())
            settings->setValue(GuidanceStore::storageKey(guide), true);

        // The override has to be in place while the store is built, and is lifted straight after
        // so that it can't leak into other tests. The checks below therefore expect a version read
        // during construction.
        BuildInfo::overrideForTesting({{QStringLiteral("CFBundleShortVersionString"), QString::fromLatin1(c.buildVersion)}});
        auto store = makeStore(std::nullopt);
        BuildInfo::overrideForTesting({});

        EXPECT_EQ(store->currentMajorVersion(), QString::fromLatin1(c.recorded));
        EXPECT_EQ(store->hasSeenTimeline(), !c.cleared);
        EXPECT_EQ(store->hasSeenWaveform(), !c.cleared);
        EXPECT_EQ(store->hasSeenQuickCut(), !c.cleared);
        for (Guide guide : allCases<Guide>()) {
            // Checked first because toBool() on a missing key is also false, so a removed flag
            // would otherwise pass as a cleared one.
            ASSERT_TRUE(stored(guide).isValid()) << "a flag key was removed";
            EXPECT_EQ(stored(guide).toBool(), !c.cleared);
        }
        EXPECT_EQ(stored(GuidanceStore::lastResetVersionKey()).toString(), QString::fromLatin1(c.recorded));
    }
}

TEST_F(GuidanceFixture, SeenFlagsSurviveARestart)
{
    {
        // The inner scope destroys the first store before the second one reads the settings.
        auto store = makeStore();
        store->handleVideoLoaded();
        store->dismiss(Guide::timeline);
    }
    auto again = makeStore();
    EXPECT_TRUE(again->hasSeenTimeline());
    EXPECT_FALSE(again->hasSeenWaveform());
    EXPECT_EQ(stored(Guide::timeline).toBool(), true);
}

TEST_F(GuidanceFixture, GuidesAreOfferedInOrderAfterThePause)
{
    auto store = makeStore();
    QSignalSpy active(store.get(), &GuidanceStore::activeGuideChanged);
    QSignalSpy seenTimeline(store.get(), &GuidanceStore::hasSeenTimelineChanged);

    // Areas reported before a video is loaded must offer nothing yet; otherwise waveform would be
    // shown first and the timeline check below would fail.
    store->setAnchorVisible(Guide::waveform, true);
    store->setAnchorVisible(Guide::quickCut, true);
    store->handleVideoLoaded();
    EXPECT_EQ(store->activeGuide(), Guide::timeline);
    // Offers never replace the shown guide.
    store->handleVideoLoaded();
    store->setAnchorVisible(Guide::waveform, true);
    EXPECT_EQ(store->activeGuide(), Guide::timeline);
    EXPECT_EQ(active.count(), 1);

    store->dismiss(Guide::timeline);
    EXPECT_TRUE(store->hasSeenTimeline());
    EXPECT_EQ(stored(Guide::timeline).toBool(), true);
    EXPECT_EQ(seenTimeline.count(), 1);
    EXPECT_EQ(store->activeGuide(), std::nullopt);
    ASSERT_EQ(clock.jobs.size(), 1u);
    EXPECT_EQ(clock.jobs[0].delay, 400ms);

    clock.runAll();
    EXPECT_EQ(store->activeGuide(), Guide::waveform);
    store->dismiss(Guide::waveform);
    clock.runAll();
    EXPECT_EQ(store->activeGuide(), Guide::quickCut);
    store->dismiss(Guide::quickCut);
    clock.runAll();
    EXPECT_EQ(store->activeGuide(), std::nullopt);
    EXPECT_TRUE(store->hasSeenQuickCut());
    // Three guides, each shown once and hidden once, make six changes. The last runAll() finds
    // nothing left to offer and adds none.
    EXPECT_EQ(active.count(), 6);
}

TEST_F(GuidanceFixture, HiddenAreasDoNotHoldBackLaterGuides)
{
    auto store = makeStore();
    store->handleVideoLoaded();
    // The quick-cut panel is shown but has no cut point yet: reported as not visible.
    store->setAnchorVisible(Guide::quickCut, false);
    store->dismiss(Guide::timeline);
    // Timeline is now seen, quickCut is reported hidden and waveform was never reported, so the
    // advance has nothing to offer.
    clock.runAll();
    EXPECT_EQ(store->activeGuide(), std::nullopt);

    // The first cut point makes the panel count as visible: offered at once,
    // although the waveform guide is still unseen.
    store->setAnchorVisible(Guide::quickCut, true);
    EXPECT_EQ(store->activeGuide(), Guide::quickCut);
    // A hidden area never hides its guide.
    store->setAnchorVisible(Guide::quickCut, false);
    EXPECT_EQ(store->activeGuide(), Guide::quickCut);

    store->dismiss(Guide::quickCut);
    clock.runAll();
    EXPECT_EQ(store->activeGuide(), std::nullopt);
    EXPECT_FALSE(store->hasSeenWaveform());
    // The skipped guide stays unseen and can still come after a later one: the order is a
    // preference among visible areas, not a requirement.
    store->setAnchorVisible(Guide::waveform, true);
    EXPECT_EQ(store->activeGuide(), Guide::waveform);
}

TEST_F(GuidanceFixture, DismissOfAGuideNotShownChangesNothing)
{
    auto store = makeStore();
    store->dismiss(Guide::waveform); // nothing shown
    store->handleVideoLoaded();
    // Created after the timeline guide appeared, so it counts only changes caused by the dismiss
    // that follows.
    QSignalSpy active(store.get(), &GuidanceStore::activeGuideChanged);
    store->dismiss(Guide::waveform); // another guide shown
    EXPECT_EQ(store->activeGuide(), Guide::timeline);
    EXPECT_FALSE(store->hasSeenWaveform());
    EXPECT_FALSE(stored(Guide::waveform).isValid());
    EXPECT_TRUE(clock.jobs.empty());
    EXPECT_EQ(active.count(), 0);
}

TEST_F(GuidanceFixture, ClosingTheVideoDuringThePauseCancelsTheAdvance)
{
    auto store = makeStore();
    store->setAnchorVisible(Guide::waveform, true);
    store->handleVideoLoaded();
    store->dismiss(Guide::timeline);
    EXPECT_TRUE(store->hasPendingAdvance());
    store->handleVideoClosed();
    EXPECT_FALSE(store->hasPendingAdvance());

    // Even an advance whose cancellation came too late offers nothing.
    clock.runAll(/*ignoreCancel=*/true);
    EXPECT_EQ(store->activeGuide(), std::nullopt);

    // The next video offers again; the strip must report itself anew.
    store->handleVideoLoaded();
    EXPECT_EQ(store->activeGuide(), std::nullopt);
    store->setAnchorVisible(Guide::waveform, true);
    EXPECT_EQ(store->activeGuide(), Guide::waveform);

    // Closing hides a shown guide without marking it seen.
    store->handleVideoClosed();
    EXPECT_EQ(store->activeGuide(), std::nullopt);
    EXPECT_FALSE(store->hasSeenWaveform());
}

TEST_F(GuidanceFixture, ANewerDismissReplacesThePendingAdvance)
{
    auto store = makeStore();
    store->handleVideoLoaded();
    store->dismiss(Guide::timeline);
    store->review(Guide::quickCut); // cancels the first advance
    store->dismiss(Guide::quickCut);
    // The cancelled job stays listed, hence two. The asserted size also guards the indexing below.
    ASSERT_EQ(clock.jobs.size(), 2u);
    EXPECT_TRUE(*clock.jobs[0].cancelled);
    EXPECT_FALSE(*clock.jobs[1].cancelled);
    store->setAnchorVisible(Guide::waveform, true); // offers at once: nothing is shown
    EXPECT_EQ(store->activeGuide(), Guide::waveform);
    // Plays both advances late. Neither may replace the guide that was offered in the meantime.
    clock.runAll(/*ignoreCancel=*/true);
    EXPECT_EQ(store->activeGuide(), Guide::waveform);
}

TEST_F(GuidanceFixture, ReviewAndResetShowAGuideAtOnce)
{
    auto store = makeStore();
    store->handleVideoLoaded();
    store->dismiss(Guide::timeline);
    // No area is visible yet, so this advance offers nothing and waveform appears only with the
    // next call.
    clock.runAll();
    store->setAnchorVisible(Guide::waveform, true);
    store->dismiss(Guide::waveform);
    clock.runAll();
    store->handleVideoClosed();
    ASSERT_TRUE(store->hasSeenWaveform());

    // Review with the strip hidden and no video: shown anyway, flag written false.
    QSignalSpy seenWaveform(store.get(), &GuidanceStore::hasSeenWaveformChanged);
    store->review(Guide::waveform);
    EXPECT_EQ(store->activeGuide(), Guide::waveform);
    EXPECT_FALSE(store->hasSeenWaveform());
    EXPECT_EQ(stored(Guide::waveform).toBool(), false);
    EXPECT_EQ(seenWaveform.count(), 1);
    // No other guide is offered meanwhile.
    store->setAnchorVisible(Guide::quickCut, true);
    store->handleVideoLoaded();
    EXPECT_EQ(store->activeGuide(), Guide::waveform);

    // Reset replaces the shown guide, also during a pause.
    store->dismiss(Guide::waveform);
    store->resetAll();
    EXPECT_EQ(store->activeGuide(), Guide::timeline);
    for (Guide guide : allCases<Guide>()) {
        EXPECT_FALSE(store->hasSeen(guide));
        ASSERT_TRUE(stored(guide).isValid());
        EXPECT_EQ(stored(guide).toBool(), false);
    }
    // Plays the advance left over from the dismiss before the reset; it must not disturb the guide
    // the reset has shown.
    clock.runAll(/*ignoreCancel=*/true);
    EXPECT_EQ(store->activeGuide(), Guide::timeline);
}

TEST_F(GuidanceFixture, ResetWithNoVideoOpen)
{
    auto store = makeStore();
    QSignalSpy seenTimeline(store.get(), &GuidanceStore::hasSeenTimelineChanged);
    store->resetAll();
    // A reset shows the first guide even without a video, whereas ordinary offers wait for one.
    EXPECT_EQ(store->activeGuide(), Guide::timeline);
    EXPECT_EQ(seenTimeline.count(), 0); // already false: no change signal
    for (Guide guide : allCases<Guide>())
        EXPECT_EQ(stored(guide).toBool(), false);
}

TEST_F(GuidanceFixture, TheRealTimerAdvancesAfterThePause)
{
    // Options are built by hand without a scheduler, so the store falls back on its own timer.
    GuidanceStore::Options options;
    options.defaults = settings.get();
    options.majorVersionOverride = QStringLiteral("1");
    GuidanceStore store(std::move(options));
    store.setAnchorVisible(Guide::waveform, true);
    store.handleVideoLoaded();
    store.dismiss(Guide::timeline);
    EXPECT_EQ(store.activeGuide(), std::nullopt);
    // Creating the spy after the dismiss misses nothing, since the timer can fire only once wait()
    // runs the event loop.
    QSignalSpy active(&store, &GuidanceStore::activeGuideChanged);
    // The 20 seconds are an upper limit for slow machines; wait() returns as soon as the signal
    // arrives.
    ASSERT_TRUE(active.wait(20000));
    EXPECT_EQ(store.activeGuide(), Guide::waveform);
}

TEST_F(GuidanceFixture, AStoreGoneDuringThePauseIsSkipped)
{
    auto store = makeStore();
    store->handleVideoLoaded();
    store->dismiss(Guide::timeline);
    ASSERT_EQ(clock.jobs.size(), 1u);
    store.reset();
    // Played even without its context: the advance must not touch the destroyed store.
    clock.jobs[0].action();
    // The test is that the call above returns without crashing; no store is left to query.
    SUCCEED();
}
