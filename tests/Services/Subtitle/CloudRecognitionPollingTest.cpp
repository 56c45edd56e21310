/*
 * Drives whole recognition runs against a scripted cloud and checks how they submit, poll, report
 * progress and give up. Each test queues replies per route, drains a run to its end, then inspects
 * the request counts and times, the logged lines and the states. Time is virtual, so waits of
 * minutes can be checked to the millisecond. Once a queue is used up the fixture answers by
 * itself, and those answers let a run finish successfully.
 */
#include "Services/Subtitle/CloudRecognitionRunFixture.h"

#include <nlohmann/json.hpp>

#include <deque>

using namespace CloudRecognitionTesting;

// At most two submits and one status query; only a task the server shows as
// taken for recognition is assumed submitted.
TEST_F(CloudRecognitionRunTest, SubmissionRetryMatrix)
{
    struct Case {
        const char *name;
        std::deque<Reply> submits;
        std::deque<Reply> queries; // before polling starts
        int expectedSubmits;
        bool goesOn;               // polls the task
        // Set exactly in the rows where goesOn is false, which is what makes the dereference
        // further down valid.
        std::optional<Kind> thrown;
    };
    // After two failed submits a single query decides. If it doesn't show the task as taken, or
    // fails itself, the run ends with the error of the submit: the last maintenance row expects
    // maintenance although its query got a 404. Missing points are not retried at all.
    const std::vector<Case> cases = {
        {"already submitted", {fail(40902, 409)}, {}, 1, true, std::nullopt},
        {"rate limited then accepted", {fail(42901, 429)}, {}, 2, true, std::nullopt},
        {"transport twice, task queued", {{500, "not json", {}}, {500, "not json", {}}}, {ok(snapshot(10, 3))}, 2, true, std::nullopt},
        // Each submit of ours reaches the service once, however the connection ends.
        {"closed before any answer twice, task queued", {Reply{.closeWithoutAnswer = true}, Reply{.closeWithoutAnswer = true}},
         {ok(snapshot(10, 3))}, 2, true, std::nullopt},
        {"twice refused, task still waiting for audio", {fail(50301, 503), fail(50301, 503)}, {ok(snapshot(2, 2))}, 2, false, Kind::maintenance},
        {"twice refused, task failed", {fail(50301, 503), fail(50301, 503)}, {ok(snapshot(51, 51))}, 2, false, Kind::maintenance},
        {"twice refused, query fails", {fail(50301, 503), fail(50301, 503)}, {fail(40401, 404)}, 2, false, Kind::maintenance},
        {"insufficient points", {fail(40201, 402)}, {}, 1, false, Kind::insufficientPoints},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counters run on across the cases, so each case compares differences.
        const int submitsBefore = m_cloud.count(R::submit);
        const int queriesBefore = m_cloud.count(R::task);
        m_cloud.queue = {{R::submit, c.submits}, {R::task, c.queries}};
        m_service = makeService();
        const Drained run = drain(m_service->recognize(fresh()));
        EXPECT_EQ(m_cloud.count(R::submit) - submitsBefore, c.expectedSubmits);
        const int queries = m_cloud.count(R::task) - queriesBefore;
        if (c.goesOn) {
            EXPECT_FALSE(run.error) << run.lastMessage().toStdString();
        } else {
            // Failing rows may ask for the status once at most; more would mean that polling had
            // started.
            EXPECT_LE(queries, 1);
            const auto error = run.endedWith<CloudAPIError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, *c.thrown);
        }
        m_cloud.queue.clear();
    }
}

TEST_F(CloudRecognitionRunTest, PollingWaitsInVirtualTime)
{
    // Six transport failures, then answers suggesting delays, then success.
    std::deque<Reply> polls;
    for (int i = 0; i < 6; ++i)
        polls.push_back({502, "bad gateway", {}});
    // The suggested delays lie outside the accepted range on both sides: 100 ms is raised to 1000
    // and 60000 ms is lowered to 30000, as the gaps below show.
    nlohmann::json soon = snapshot(13, 6, 0.2);
    soon["retryAfterMs"] = 100;
    nlohmann::json late = snapshot(13, 6, 0.31);
    late["retryAfterMs"] = 60000;
    polls.push_back(ok(soon));
    polls.push_back(ok(late));
    polls.push_back(ok(snapshot(13, 6, 0.35)));
    polls.push_back(ok(snapshot(13, 6, 0.41)));
    polls.push_back(ok(snapshot(14, 7, 0.42)));
    m_cloud.queue[R::task] = polls;

    const Drained run = drain(m_service->recognize(fresh()));
    ASSERT_FALSE(run.error) << run.lastMessage().toStdString();
    // Eleven scripted replies give eleven gaps, each the wait after one reply. Six failures back
    // off from 2 s to a ceiling of 30 s, the two suggestions follow as 1 s and 30 s, and the last
    // three replies return to the plain 2 s.
    EXPECT_EQ(queryGaps(), (std::vector<qint64>{2000, 4000, 8000, 15000, 30000, 30000, 1000, 30000, 2000, 2000, 2000}));
    // Every slice of a wait is at most a second.
    for (qint64 slice : m_clock->sleeps)
        EXPECT_LE(slice, 1000);

    std::vector<QString> pollLines;
    for (const auto *log : run.logs())
        if (log->step == 5 && log->status == S::running)
            pollLines.push_back(log->message);
    // Six failures in a row leave only one retry line. Recognizing lines appear at 20, 31 and 41
    // percent; the reply at 0.35, just four points past the previous line, must add none.
    EXPECT_EQ(pollLines, (std::vector<QString>{t(Log::waitingResult), t(Log::cloudNetworkRetry),
                                               L10nRuntime::text(Log::cloudRecognizing, {20}),
                                               L10nRuntime::text(Log::cloudRecognizing, {31}),
                                               L10nRuntime::text(Log::cloudRecognizing, {41}), t(Log::cloudFinalizing)}));
    // The shown progress never falls and creeps only with a known status.
    double shown = 0;
    for (const auto &state : run.states()) {
        EXPECT_GE(*state.progress, shown);
        shown = *state.progress;
        if (state.progressEstimated) {
            EXPECT_TRUE(state.status);
        }
    }
}

TEST_F(CloudRecognitionRunTest, JitterBoundsAndStaleWarning)
{
    // The random value spreads the 2000 ms interval by a fifth either way: 0.0 gives 1600 and 1.0
    // gives 2400.
    for (const auto &[unit, expected] : std::vector<std::pair<double, qint64>>{{0.0, 1600}, {1.0, 2400}}) {
        m_random = unit;
        m_cloud.queue[R::task] = {ok(snapshot(10, 3)), ok(snapshot(10, 3))};
        m_service = makeService();
        const int before = m_cloud.count(R::task);
        const Drained run = drain(m_service->recognize(fresh()));
        ASSERT_FALSE(run.error);
        const auto at = m_cloud.times(R::task);
        // Request times pile up over both rounds, so the index starts at the count taken before
        // this run.
        EXPECT_EQ(at[before + 1] - at[before], expected);
    }
    // More than five minutes without an answer: one warning with stage recognizing.
    m_random = 0.5;
    std::deque<Reply> failures;
    for (int i = 0; i < 16; ++i) // 2 + 4 + 8 + 15 + 30 × 10 s pass without an answer
        failures.push_back({502, "x", {}});
    m_cloud.queue[R::task] = failures;
    m_service = makeService();
    const Drained run = drain(m_service->recognize(fresh()));
    ASSERT_FALSE(run.error);
    // Failed polls go on one after another, yet the warning must be logged exactly once.
    int stale = 0;
    for (const auto *log : run.logs())
        if (log->message == t(Log::cloudStatusStale)) {
            ++stale;
            EXPECT_EQ(log->stage, Stage::recognizing);
        }
    EXPECT_EQ(stale, 1);
}

TEST_F(CloudRecognitionRunTest, PollingGivesUpWithinItsBoundsAndKeepsTheTaskResumable)
{
    // A status that goes backwards is not believed; endless nonsense ends the
    // run with a retryable error and the record stays.
    std::deque<Reply> polls = {ok(snapshot(13, 6, 0.5))};
    // The run has to give up within these replies; if it outlasted them, the fixture's own answers
    // would let it succeed and the test would fail.
    for (int i = 0; i < 45; ++i)
        polls.push_back(ok(snapshot(10, 3)));
    m_cloud.queue[R::task] = polls;
    const Drained run = drain(m_service->recognize(fresh()));
    const auto error = run.endedWith<CloudAPIError>();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isRetryable());
    // The stored record is what a later run needs to pick the task up again.
    EXPECT_TRUE(m_tasks.record(video()));
    // The backward replies must not reach the shown state, so no state with a status may return to
    // the queued stage.
    for (const auto &state : run.states())
        if (state.status) {
            EXPECT_NE(state.stage, Stage::queued);
        }
    // Giving up is local: no cancel request goes out for the server's task.
    EXPECT_EQ(m_cloud.count(R::cancel), 0);
}
