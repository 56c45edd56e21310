// The header's background task capsules: which tasks show, in which order,
// with which texts, and what pressing one brings back.
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Task.h"
#include "Stores/BackgroundTasks.h"
#include "support/BackgroundTaskFakes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Kind = BackgroundTasks::Kind;

// Reduces the capsules to their kinds, so that one list comparison checks both which tasks show
// and their order.
QList<Kind> kinds(const QList<BackgroundTasks::Capsule> &capsules)
{
    QList<Kind> out;
    for (const auto &capsule : capsules)
        out.append(capsule.kind);
    return out;
}

class BackgroundTasksTest : public ::testing::Test
{
protected:
    FakeProxyTaskProgress proxy;
    FakeBatchActivity batch;
    FakeRecognitionActivity recognition;
    // Built from the addresses of the three fakes, so it has to stay declared after them: members
    // are constructed in this order and destroyed in reverse.
    BackgroundTasks tasks{&proxy, &batch, &recognition};

    // Sets no window flag for the batch or the recognition. The first test expects their capsules
    // right after this call, so the fakes' starting state has to count as a window that is away.
    void runAllInBackground()
    {
        proxy.generating = proxy.windowHidden = true;
        batch.running = true;
        recognition.recognizing = true;
    }
};

} // namespace

TEST_F(BackgroundTasksTest, OnlyTasksWhoseWindowIsAwayShowAlwaysProxyBatchSubtitle)
{
    EXPECT_TRUE(tasks.capsules().isEmpty());
    runAllInBackground();
    EXPECT_EQ(kinds(tasks.capsules()), (QList<Kind>{Kind::proxy, Kind::batch, Kind::subtitle}));

    // Each window on screen takes its capsule away; pressing a capsule is what puts it there.
    QSignalSpy changed(&tasks, &BackgroundTasks::changed);
    tasks.reveal(Kind::batch);
    EXPECT_TRUE(batch.windowPresented);
    EXPECT_EQ(kinds(tasks.capsules()), (QList<Kind>{Kind::proxy, Kind::subtitle}));
    tasks.reveal(Kind::proxy);
    tasks.reveal(Kind::subtitle);
    EXPECT_TRUE(tasks.capsules().isEmpty());
    // One signal for each of the three reveals. The spy is created after runAllInBackground(), so
    // the setup does not count.
    EXPECT_EQ(changed.count(), 3);

    // A proxy run with its window hidden but not running shows nothing.
    proxy.generating = false;
    // Set again by hand because the reveal above already took the capsule away. Without this line
    // the empty list would say nothing about `generating`.
    proxy.windowHidden = true;
    EXPECT_TRUE(tasks.capsules().isEmpty());

    BackgroundTasks none(nullptr, nullptr, nullptr);
    EXPECT_TRUE(none.capsules().isEmpty());
    none.reveal(Kind::batch); // nothing to reveal, nothing breaks
}

TEST_F(BackgroundTasksTest, ProxyPercentIsAWholeNumberAndNeverGarbage)
{
    struct Case {
        double percent;
        int shown;
    };
    // Halves round up (41.5 gives 42, 41.49 gives 41) and values outside 0 to 100 are clamped.
    // Infinity follows the clamp to 100, while NaN, which no comparison can place, has to come out
    // as 0.
    const Case cases[] = {
        {41.5, 42}, {41.49, 41}, {0, 0}, {100, 100}, {-3, 0}, {130, 100},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 100},
    };
    proxy.generating = proxy.windowHidden = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(BackgroundTasks::wholePercent(c.percent), c.shown);
        proxy.percent = c.percent;
        // value(0) returns a default capsule when the list is empty, so a missing capsule fails
        // the comparisons below and does not abort the test run.
        const BackgroundTasks::Capsule capsule = tasks.capsules().value(0);
        EXPECT_EQ(capsule.text, L10n::text(L10nKeys::Task::proxyTitle, {c.shown}));
        EXPECT_EQ(capsule.help, L10n::text(L10nKeys::Task::proxyHelp, {c.shown}));
        EXPECT_EQ(capsule.systemImage, QStringLiteral("bolt.horizontal"));
    }
    proxy.percent = 41.5;
    // The comparisons above build their expectation from the same template, so they would pass
    // even if it left out its argument. Looking for the digits shows that the number reaches the
    // text.
    EXPECT_TRUE(tasks.capsules().value(0).text.contains(QStringLiteral("42")));
}

TEST_F(BackgroundTasksTest, BatchCapsuleNamesTheOperationAndTellsTheRunningFile)
{
    batch.running = true;
    batch.remaining = 3;
    const QString reveal = L10n::text(L10nKeys::Task::batchRevealLine);

    // No operation chosen: the fallback name, no progress even while a file runs.
    batch.file = BatchActivity::RunningFile{QStringLiteral("a.mp4"), 0.5};
    const QString fallback = L10n::text(L10nKeys::Task::batchFallback);
    auto capsule = tasks.capsules().value(0);
    EXPECT_EQ(capsule.text, L10n::text(L10nKeys::Task::batchSummary, {fallback, 3}));
    EXPECT_EQ(capsule.help, QStringList({L10n::text(L10nKeys::Task::batchHelpLine, {fallback, 3}),
                                         L10n::text(L10nKeys::Task::batchFileLine, {QStringLiteral("a.mp4")}),
                                         reveal})
                                .join(QLatin1Char('\n')));
    // The fake notes each fraction it is asked to turn into text. Without an operation that
    // question must not be asked at all, although the file is at 0.5.
    EXPECT_TRUE(batch.progressAsked.isEmpty());

    // The proxy operation is named by its own text, not the title it carries.
    batch.operation = BatchActivity::Operation{QStringLiteral("generate-proxy"), QStringLiteral("Own title")};
    const QString proxyName = L10n::text(L10nKeys::Task::batchProxyName);
    capsule = tasks.capsules().value(0);
    EXPECT_EQ(capsule.text, L10n::text(L10nKeys::Task::batchSummary, {proxyName, 3}) + QStringLiteral(" \u00B7 50%"));
    EXPECT_EQ(capsule.help, QStringList({L10n::text(L10nKeys::Task::batchHelpLine, {proxyName, 3}),
                                         L10n::text(L10nKeys::Task::batchCurrentLine, {QStringLiteral("50%")}),
                                         L10n::text(L10nKeys::Task::batchFileLine, {QStringLiteral("a.mp4")}),
                                         reveal})
                                .join(QLatin1Char('\n')));
    EXPECT_EQ(capsule.systemImage, QStringLiteral("square.stack.3d.up"));

    // Another operation keeps its title; between two files there is no progress part.
    batch.operation = BatchActivity::Operation{QStringLiteral("trim"), QStringLiteral("Trim all")};
    batch.file.reset();
    capsule = tasks.capsules().value(0);
    EXPECT_EQ(capsule.text, L10n::text(L10nKeys::Task::batchSummary, {QStringLiteral("Trim all"), 3}));
    EXPECT_FALSE(capsule.text.contains(QStringLiteral(" \u00B7 ")));
    // The help line and the reveal line remain; the progress line and the file line both depend on
    // a running file.
    EXPECT_EQ(capsule.help.split(QLatin1Char('\n')).size(), 2);
}

TEST_F(BackgroundTasksTest, RunningFileProgressReachesTheOperationWithinZeroAndOne)
{
    batch.running = true;
    batch.operation = BatchActivity::Operation{QStringLiteral("recognize-subtitle"), QString()};
    for (double reported : {1.2, -0.1, 0.25, std::numeric_limits<double>::quiet_NaN()}) {
        batch.file = BatchActivity::RunningFile{QStringLiteral("b.mov"), reported};
        // The capsules are thrown away: the call is made only so that the fake is asked for a
        // progress text.
        tasks.capsules();
    }
    // In loop order: 1.2 becomes 1.0, −0.1 becomes 0.0, 0.25 passes unchanged and NaN becomes 0.0.
    // Four entries also mean that one capsules() call asks exactly once.
    EXPECT_EQ(batch.progressAsked, (QList<double>{1.0, 0.0, 0.25, 0.0}));
    // The operation was given an empty title, so this name can only come from its own text.
    EXPECT_TRUE(tasks.capsules().value(0).text.startsWith(L10n::text(L10nKeys::Task::batchSubtitleName)));
}

TEST_F(BackgroundTasksTest, RecognitionShowsTheNewestStepOrThatItRuns)
{
    recognition.recognizing = true;
    auto capsule = tasks.capsules().value(0);
    const QString running = L10n::text(L10nKeys::Task::subtitleRunning);
    EXPECT_EQ(capsule.text, running);
    EXPECT_EQ(capsule.help, L10n::text(L10nKeys::Task::subtitleHelp, {running}));
    EXPECT_EQ(capsule.systemImage, QStringLiteral("waveform.and.mic"));

    recognition.step = std::pair{2, 5};
    capsule = tasks.capsules().value(0);
    EXPECT_EQ(capsule.text, L10n::text(L10nKeys::Task::subtitleStep, {2, 5}));
    EXPECT_TRUE(capsule.text.contains(QStringLiteral("2")) && capsule.text.contains(QStringLiteral("5")));
    EXPECT_EQ(capsule.help, L10n::text(L10nKeys::Task::subtitleHelp, {capsule.text}));

    // The recognition is still running here; the visible log alone takes the capsule away.
    recognition.logVisible = true;
    EXPECT_TRUE(tasks.capsules().isEmpty());
}

TEST(BatchActivityTest, PercentTextIsTheWholePercentage)
{
    // 0.375 is 37.5 percent, a half that rounds up. NaN gives 0% here too, as it does for the
    // proxy percentage.
    EXPECT_EQ(BatchActivity::percentText(0.375), QStringLiteral("38%"));
    EXPECT_EQ(BatchActivity::percentText(1.0), QStringLiteral("100%"));
    EXPECT_EQ(BatchActivity::percentText(std::nan("")), QStringLiteral("0%"));
}
