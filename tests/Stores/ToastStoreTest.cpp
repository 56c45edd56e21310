/*
 * Checks how long a toast stays up and what its signals report, mostly on virtual time and in two
 * tests on real timers. A ToastStore hands each hide job to the scheduler it was built with; here
 * that scheduler queues the job in a VirtualClock, and advance() later runs whatever has fallen
 * due. The scheduler and its cancel functions keep a bare pointer to the clock, so each test
 * creates the clock before the store and lets it die after it.
 */
#include "Stores/ToastStore.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A clock that only moves when the test says so. Jobs whose time has come run in
// order of their due time; cancellation can be switched off to play a late one.
class VirtualClock
{
public:
    // The context pointer clears itself when its object dies, and such a job is dropped when due.
    // The flag is shared with the cancel function because the job itself moves about inside the
    // vector.
    struct Job {
        std::chrono::milliseconds due;
        QPointer<QObject> context;
        std::function<void()> action;
        std::shared_ptr<bool> cancelled;
    };

    ToastStore::Scheduler scheduler()
    {
        return [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> action) {
            auto cancelled = std::make_shared<bool>(false);
            m_jobs.push_back({m_now + delay, context, std::move(action), cancelled});
            // Cancelling raises the flag but leaves the job queued, so pendingJobs() counts
            // cancelled jobs until their time passes.
            return std::function<void()>([this, cancelled] {
                if (m_honourCancel)
                    *cancelled = true;
            });
        };
    }

    // Searches the whole list again after each job, so a job added by an action still runs in this
    // call if it is due by the target. Of two jobs due together the one queued first runs first,
    // as the comparison is strict.
    void advance(std::chrono::milliseconds step)
    {
        const auto target = m_now + step;
        for (;;) {
            auto next = m_jobs.end();
            for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
                if (it->due <= target && (next == m_jobs.end() || it->due < next->due))
                    next = it;
            }
            if (next == m_jobs.end())
                break;
            // The job leaves the vector before it runs, because its action may queue another one
            // and the growth would invalidate the iterator.
            Job job = std::move(*next);
            m_jobs.erase(next);
            // While a job runs, the time is its own due time, so a delay requested from inside it
            // counts from there and not from the target.
            m_now = job.due;
            if (!*job.cancelled && job.context)
                job.action();
        }
        m_now = target;
    }

    void setHonourCancel(bool honour) { m_honourCancel = honour; }
    std::size_t pendingJobs() const { return m_jobs.size(); }

private:
    std::chrono::milliseconds m_now{0};
    std::vector<Job> m_jobs;
    bool m_honourCancel = true;
};

} // namespace

TEST(ToastStore, StartsEmptyWithWarningKind)
{
    ToastStore store;
    EXPECT_EQ(store.message(), std::nullopt);
    EXPECT_EQ(store.kind(), ToastKind::warning);
}

TEST(ToastStore, NewerToastReplacesOlderAndOnlyItsTimerHides)
{
    // Cancellation of the older job both in time and too late: the result is the same.
    for (bool honourCancel : {true, false}) {
        VirtualClock clock;
        clock.setHonourCancel(honourCancel);
        ToastStore store(clock.scheduler());

        store.show(QStringLiteral("first"), 2, ToastKind::warning);
        clock.advance(500ms);
        // The first job is due at 2000 ms, this one at 500 + 2000 = 2500 ms. Without cancellation
        // the first job really runs at 2000 ms, and the store itself has to ignore it.
        store.show(QStringLiteral("second"), 2, ToastKind::success);
        EXPECT_EQ(store.message(), QStringLiteral("second"));
        EXPECT_EQ(store.kind(), ToastKind::success);

        clock.advance(1500ms); // 2 s after the first call
        EXPECT_EQ(store.message(), QStringLiteral("second")) << honourCancel;
        clock.advance(499ms);
        EXPECT_EQ(store.message(), QStringLiteral("second"));
        clock.advance(1ms); // 2.5 s after the first call
        EXPECT_EQ(store.message(), std::nullopt);
    }
}

TEST(ToastStore, SameTextAgainStaysWithoutNewAppearanceAndRestartsTimer)
{
    VirtualClock clock;
    ToastStore store(clock.scheduler());
    QSignalSpy messages(&store, &ToastStore::messageChanged);
    QSignalSpy kinds(&store, &ToastStore::kindChanged);

    store.show(QStringLiteral("saved"), 3, ToastKind::success);
    EXPECT_EQ(messages.count(), 1);
    // The kind starts as warning, so going to success counts as one change.
    EXPECT_EQ(kinds.count(), 1);
    clock.advance(2s);
    store.show(QStringLiteral("saved"), 3, ToastKind::success);
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(kinds.count(), 1);

    clock.advance(2s); // 4 s after the first call, 2 s after the second
    EXPECT_EQ(store.message(), QStringLiteral("saved"));
    // The second call at 2 s moved the end from 3 s to 2 + 3 = 5 s, which is reached here.
    clock.advance(1s);
    EXPECT_EQ(store.message(), std::nullopt);
    EXPECT_EQ(messages.count(), 2);
}

TEST(ToastStore, KindOutlivesTheToastAndIsSetBeforeTheText)
{
    VirtualClock clock;
    ToastStore store(clock.scheduler());
    store.show(QStringLiteral("done"), 2, ToastKind::success);
    clock.advance(2s);
    EXPECT_EQ(store.message(), std::nullopt);
    EXPECT_EQ(store.kind(), ToastKind::success);

    // A view reading both on the text's change must see the new kind already.
    std::vector<std::pair<std::optional<QString>, ToastKind>> seen;
    QObject::connect(&store, &ToastStore::messageChanged, &store,
                     [&] { seen.emplace_back(store.message(), store.kind()); });
    store.show(QStringLiteral("careful"), 2, ToastKind::info);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, QStringLiteral("careful"));
    EXPECT_EQ(seen[0].second, ToastKind::info);
}

TEST(ToastStore, ZeroOrInvalidDurationHidesOnTheNextEventLoopTurn)
{
    // NaN compares false with everything, so it would slip past a plain test for negative values.
    for (double duration : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        ToastStore store; // real timers
        store.show(QStringLiteral("gone soon"), duration, ToastKind::warning);
        EXPECT_EQ(store.message(), QStringLiteral("gone soon"));
        EXPECT_TRUE(AsyncTest::waitUntil([&] { return !store.message().has_value(); }, 20000)) << duration;
    }
}

TEST(ToastStore, RealTimerOfAReplacedToastDoesNotHideTheNewOne)
{
    ToastStore store;
    store.show(QStringLiteral("first"), 0.02, ToastKind::warning);
    store.show(QStringLiteral("second"), 30, ToastKind::warning);
    // Four times the first toast's 20 ms, yet far below the second one's 30 s.
    QTest::qWait(80);
    EXPECT_EQ(store.message(), QStringLiteral("second"));
}

TEST(ToastStore, DurationsMapToTimerIntervals)
{
    EXPECT_EQ(ToastStore::delayFor(2), 2000ms);
    EXPECT_EQ(ToastStore::delayFor(0.5), 500ms);
    EXPECT_EQ(ToastStore::delayFor(0), 0ms);
    EXPECT_EQ(ToastStore::delayFor(-3), 0ms);
    EXPECT_EQ(ToastStore::delayFor(std::numeric_limits<double>::quiet_NaN()), 0ms);
    // Timer intervals are capped at the largest int, 2147483647 ms or nearly 25 days.
    const auto longest = std::chrono::milliseconds(std::numeric_limits<int>::max());
    EXPECT_EQ(ToastStore::delayFor(std::numeric_limits<double>::infinity()), longest);
    EXPECT_EQ(ToastStore::delayFor(1e300), longest);
}

TEST(ToastStore, JobThatOutlivesItsStoreDoesNothing)
{
    std::function<void()> orphan;
    {
        // This scheduler ignores the context and cancels nothing, so the action alone must notice
        // that its store is gone.
        ToastStore store([&](std::chrono::milliseconds, QObject *, std::function<void()> action) {
            orphan = std::move(action);
            return std::function<void()>([] {});
        });
        store.show(QStringLiteral("bye"), 1, ToastKind::info);
    }
    ASSERT_TRUE(orphan);
    orphan(); // must find no store and end
}
