/*
 * Checks the recognition log sheet through what goes in and what comes out: a complete State value
 * is passed to setState(), and the badge, log text, buttons and question layers are read back. The
 * sheet does not change the state by itself; its buttons call the actions, which here only write
 * their name into a list, and the test then passes the next state as a store would. A quit
 * coordinator with inert hooks supplies the competing quit question.
 */
#include "App/AppQuitCoordinator.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Views/Subtitle/SubtitleLogSheet.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

using Badge = SubtitleLogSheet::Badge;

// The fixed total and time make the log text predictable: step 2 reads "[09:05:07] … [2/6]".
SubtitleLogEntry entry(int step, SubtitleLogStatus status, const QString &message)
{
    SubtitleLogEntry e;
    e.step = step;
    e.totalSteps = 6;
    e.status = status;
    e.message = message;
    e.timestamp = QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7));
    return e;
}

// Reports a running cloud recognition at any time, so a request to close the window leads to the
// quit question.
class QuitAsker : public QObject, public RecognitionQuitGuard
{
public:
    int cancels = 0;
    bool isRecognizing() const override { return true; }
    std::optional<RecognitionBackend> sessionBackend() const override { return RecognitionBackend::cloud; }
    void beginCancelForQuit() override { ++cancels; }
};

class SubtitleLogSheetTest : public ::testing::Test
{
protected:
    // The hooks do nothing, so no test can end the process or raise a window, and scheduled
    // callbacks are dropped, so no timer fires in the middle of a test.
    SubtitleLogSheetTest()
    {
        AppQuitCoordinator::Hooks hooks;
        hooks.replyTerminate = [] {};
        hooks.requestTerminate = [] {};
        hooks.bringToFront = [] {};
        hooks.schedule = [](std::chrono::milliseconds, QObject *, std::function<void()>) {};
        coordinator.setHooks(std::move(hooks));
        coordinator.attach(&asker, nullptr);
        SubtitleLogSheet::Actions actions;
        // The answer decides what the sheet does next: true means cancelled, and it closes; false
        // means a confirmation is pending, and it stays.
        actions.requestCancel = [this] {
            calls << QStringLiteral("requestCancel");
            return cancelAnswer;
        };
        actions.hideLog = [this] { calls << QStringLiteral("hide"); };
        actions.closeLog = [this] { calls << QStringLiteral("close"); };
        actions.confirmCancel = [this] { calls << QStringLiteral("confirm"); };
        actions.keepRunning = [this] { calls << QStringLiteral("keep"); };
        sheet = std::make_unique<SubtitleLogSheet>(std::move(actions), &coordinator);
    }

    // Members are destroyed in reverse order, so the sheet goes first, while the coordinator it
    // points to and the list its actions write to still exist.
    QuitAsker asker;
    AppQuitCoordinator coordinator;
    QStringList calls;
    bool cancelAnswer = true;
    std::unique_ptr<SubtitleLogSheet> sheet;
};

TEST_F(SubtitleLogSheetTest, RunningAndFinishedStates)
{
    // Nothing at all: no badge, no cursor, only close.
    EXPECT_EQ(sheet->badge(), Badge::none);
    EXPECT_TRUE(sheet->logText().isEmpty());
    EXPECT_FALSE(sheet->cancelButton()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(sheet->closeButton()->isVisibleTo(sheet.get()));

    SubtitleLogSheet::State state;
    state.isRecognizing = true;
    // The markup in the message must come out letter for letter, not as bold text.
    state.logs = {entry(1, SubtitleLogStatus::done, QStringLiteral("<b>audio</b>"))};
    sheet->setState(state);
    EXPECT_EQ(sheet->badge(), Badge::processing);
    // Time, the mark for a finished step, step and total, then the message. The last line is the
    // cursor, present only while the run goes on.
    EXPECT_EQ(sheet->logText(), QStringLiteral("[09:05:07] ✓ [1/6] <b>audio</b>\n[…] ▌"));
    EXPECT_TRUE(sheet->cancelButton()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(sheet->hideButton()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->closeButton()->isVisibleTo(sheet.get()));

    // Rows are appended after the earlier ones; the cursor stays last.
    state.logs << entry(2, SubtitleLogStatus::running, QStringLiteral("upload\nsecond line"));
    sheet->setState(state);
    // A line break inside a message is kept, and the second line gets no prefix of its own.
    EXPECT_EQ(sheet->logText(), QStringLiteral("[09:05:07] ✓ [1/6] <b>audio</b>\n"
                                               "[09:05:07] ⟳ [2/6] upload\nsecond line\n[…] ▌"));

    // Finished with a failure: red badge, error line, close only, no cursor.
    state.isRecognizing = false;
    state.logs << entry(3, SubtitleLogStatus::error, QStringLiteral("failed"));
    // The error text comes from the result and not from the log, so it is shown apart from the
    // failed row.
    state.result = SubtitleLogSheet::Result{false, QStringLiteral("Server said <i>no</i>")};
    sheet->setState(state);
    EXPECT_EQ(sheet->badge(), Badge::failed);
    EXPECT_EQ(sheet->errorText(), QStringLiteral("Server said <i>no</i>"));
    EXPECT_FALSE(sheet->logText().contains(QStringLiteral("▌")));
    EXPECT_TRUE(sheet->logText().endsWith(QStringLiteral("[3/6] failed")));
    EXPECT_TRUE(sheet->closeButton()->isVisibleTo(sheet.get()));

    // A shorter log replaces the rows.
    state.logs = {entry(1, SubtitleLogStatus::done, QStringLiteral("again"))};
    state.result = SubtitleLogSheet::Result{true, std::nullopt};
    sheet->setState(state);
    EXPECT_EQ(sheet->badge(), Badge::done);
    EXPECT_EQ(sheet->logText(), QStringLiteral("[09:05:07] ✓ [1/6] again"));
    // A successful result must also clear the error left by the state before.
    EXPECT_TRUE(sheet->errorText().isEmpty());
}

TEST_F(SubtitleLogSheetTest, CloudSectionFollowsTheStageAndTheRun)
{
    SubtitleLogSheet::State state;
    state.isRecognizing = true;
    SubtitleCloudState cloud;
    // A stage alone is enough to show the section; steps, percentage and remaining time stay empty
    // until they are given.
    cloud.stage = SubtitleRecognitionStage::recognizing;
    state.cloudState = cloud;
    sheet->setState(state);
    EXPECT_TRUE(sheet->isCloudSectionShown());
    EXPECT_FALSE(sheet->isStepBarShown()) << "no steps, no bar";
    EXPECT_TRUE(sheet->percentText().isEmpty());
    EXPECT_FALSE(sheet->isEstimatedMarkShown());
    EXPECT_EQ(sheet->progressValue(), 0);

    // More than the whole on purpose: the text says 120%, while the bar, which runs to 1000, stops
    // there instead of going to 1200.
    cloud.progress = 1.2;
    cloud.progressEstimated = true;
    // 3,723,000 ms are 3723 s, that is 3600 + 2 * 60 + 3, shown as 1:02:03.
    cloud.estimatedRemainingMs = 3'723'000;
    CloudTaskStep step;
    step.code = CloudStage::recognizing;
    step.state = CloudTaskStepState::current;
    cloud.steps = {step};
    // The state holds a copy of the cloud value, so each change to `cloud` has to be assigned
    // again.
    state.cloudState = cloud;
    sheet->setState(state);
    EXPECT_TRUE(sheet->isStepBarShown());
    EXPECT_EQ(sheet->percentText(), QStringLiteral("120%"));
    EXPECT_EQ(sheet->progressValue(), 1000) << "the bar is clamped";
    EXPECT_TRUE(sheet->isEstimatedMarkShown());
    EXPECT_EQ(sheet->remainingText(), L10n::text(L10nKeys::Cloud::etaRemaining, {QStringLiteral("1:02:03")}));

    cloud.stage = SubtitleRecognitionStage::succeeded;
    // Nothing left to wait for shows no text at all, rather than a time of zero.
    cloud.estimatedRemainingMs = 0;
    state.cloudState = cloud;
    sheet->setState(state);
    EXPECT_TRUE(sheet->isCloudSectionShown()) << "still recognising";
    EXPECT_TRUE(sheet->remainingText().isEmpty());
    state.isRecognizing = false;
    sheet->setState(state);
    // The section goes only when the stage has succeeded and the run is over; the stage alone was
    // not enough above.
    EXPECT_FALSE(sheet->isCloudSectionShown());
}

TEST_F(SubtitleLogSheetTest, ButtonsAndTheShortcutCallTheStoreThenClose)
{
    SubtitleLogSheet::State state;
    state.isRecognizing = true;
    sheet->setState(state);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    // One spy for the whole test: the same sheet is shown and closed three times, so the count
    // climbs from 1 to 3.
    QSignalSpy finished(sheet.get(), &QDialog::finished);

    // While running Escape does nothing; Ctrl+Return hides.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet.get(), Qt::Key_Return, Qt::ControlModifier);
    // The whole list is compared, which also proves that Escape called no action.
    EXPECT_EQ(calls, QStringList{QStringLiteral("hide")});
    EXPECT_EQ(finished.count(), 1);

    // Finished: Ctrl+Return closes the log.
    state.isRecognizing = false;
    sheet->setState(state);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QTest::keyClick(sheet.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(calls.last(), QStringLiteral("close"));
    EXPECT_EQ(finished.count(), 2);

    // A cancel that needs no confirmation closes at once.
    state.isRecognizing = true;
    sheet->setState(state);
    sheet->show();
    sheet->cancelButton()->click();
    EXPECT_EQ(calls.last(), QStringLiteral("requestCancel"));
    EXPECT_EQ(finished.count(), 3);
}

TEST_F(SubtitleLogSheetTest, PendingCancelAsksAndTheQuitQuestionComesFirst)
{
    // Set before the click, so that requestCancel reports a confirmation still to come.
    cancelAnswer = false;
    SubtitleLogSheet::State state;
    state.isRecognizing = true;
    sheet->setState(state);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QSignalSpy finished(sheet.get(), &QDialog::finished);

    sheet->cancelButton()->click();
    // The sheet shows no question of its own accord; it appears once the state carries one.
    EXPECT_EQ(finished.count(), 0) << "a confirmation is pending: the sheet stays";
    // The store now holds the pending cancel.
    state.cancelQuestion = SubtitleLogSheet::CancelQuestion{QStringLiteral("Cancel?"), QStringLiteral("Costs 5"),
                                                            QStringLiteral("Cancel it"), QStringLiteral("Keep")};
    sheet->setState(state);
    auto *question = qobject_cast<DialogChrome *>(sheet->dialogLayers()->layer(SubtitleLogSheet::kCancelQuestionLayer));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->message(), QStringLiteral("Costs 5"));
    EXPECT_EQ(sheet->dialogLayers()->dim(SubtitleLogSheet::kCancelQuestionLayer), 0.35);

    // A quit question hides it; it comes back once the quit question is gone.
    ASSERT_TRUE(coordinator.interceptWindowClose());
    EXPECT_EQ(sheet->dialogLayers()->layer(SubtitleLogSheet::kCancelQuestionLayer), nullptr);
    EXPECT_NE(sheet->dialogLayers()->layer(SubtitleLogSheet::kQuitLayer), nullptr);
    coordinator.cancelAndQuit();
    EXPECT_EQ(sheet->dialogLayers()->layer(SubtitleLogSheet::kQuitLayer), nullptr);
    // Fetched again, because the layer was empty in between and the earlier pointer may no longer
    // be valid.
    question = qobject_cast<DialogChrome *>(sheet->dialogLayers()->layer(SubtitleLogSheet::kCancelQuestionLayer));
    ASSERT_NE(question, nullptr);

    // Keep: the run goes on, the sheet stays.
    question->buttons().first()->click();
    EXPECT_EQ(calls.last(), QStringLiteral("keep"));
    EXPECT_EQ(finished.count(), 0);
    // Confirm: cancels and closes.
    question->buttons().last()->click();
    EXPECT_EQ(calls.last(), QStringLiteral("confirm"));
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
