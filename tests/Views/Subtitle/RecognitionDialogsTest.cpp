/*
 * Checks the recognition stage bar, the cancel, result and quit dialogs, and the quit question by
 * building the widgets and reading back their state. The stage bar tests compare marks, colours
 * and widths with the palette and the bar's own lookups. The dialog tests place each card on a
 * layer stack through DialogHarness, drive it with synthetic clicks and keys, and see from a Calls
 * object which callback ran. The quit tests join an AppQuitCoordinator to a fake recognition guard
 * and to hooks that only count, so a question can be asked and answered without ending the test
 * process.
 */
#include "App/AppQuitCoordinator.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Cloud.h"
#include "Localization/L10nKeys/Quit.h"
#include "Models/LocalizedDomain.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Subtitle/CloudStepBar.h"
#include "Views/Subtitle/QuitConfirmDialog.h"
#include "Views/Subtitle/QuitQuestionPresenter.h"
#include "Views/Subtitle/RecognitionCancelConfirmDialog.h"
#include "Views/Subtitle/RecognitionCancelResultDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// ---- Cloud stage bar -------------------------------------------------------------

CloudTaskStep step(CloudStage code, CloudTaskStepState state)
{
    CloudTaskStep s;
    s.code = code;
    s.state = state;
    return s;
}

// The lookup goes by object name, so this string and the one in markOf have to match the names the
// stage bar gives its labels. findChild returns null when nothing matches.
QLabel *nameOf(QWidget *group)
{
    return group->findChild<QLabel *>(QStringLiteral("stepName"));
}

QLabel *markOf(QWidget *group)
{
    return group->findChild<QLabel *>(QStringLiteral("stepMark"));
}

TEST(CloudStepBarTest, StatesMapToTheirMarkAndColour)
{
    struct Case {
        CloudTaskStepState state;
        const char *symbol;
        QColor color;
    };
    const std::vector<Case> cases = {
        {CloudTaskStepState::pending, "circle", Palette::textTertiary()},
        {CloudTaskStepState::current, "circle.inset.filled", Palette::active()},
        {CloudTaskStepState::done, "checkmark.circle.fill", Palette::success()},
        {CloudTaskStepState::failed, "xmark.circle.fill", Palette::danger()},
        {CloudTaskStepState::skipped, "minus.circle", Palette::textTertiary()},
        {CloudTaskStepState::canceled, "slash.circle", Palette::textTertiary()},
        // A state code the client does not know looks pending.
        {CloudTaskStepState::unknown, "circle", Palette::textTertiary()},
    };
    for (const Case &c : cases) {
        // The streamed symbol tells which row failed, except that "circle" stands for both pending
        // and unknown.
        EXPECT_EQ(CloudStepBar::symbolFor(c.state), QString::fromUtf8(c.symbol)) << c.symbol;
        EXPECT_EQ(CloudStepBar::colorFor(c.state), c.color) << c.symbol;
    }
    // Stages that are not steps of a run are named with a dash in every language.
    for (CloudStage stage : {CloudStage::awaitingUpload, CloudStage::canceling, CloudStage::succeeded,
                             CloudStage::failed, CloudStage::canceled, CloudStage::expired, CloudStage::unknown})
        EXPECT_EQ(CloudStepBar::labelFor(stage), QStringLiteral("—"));
    // Real steps are compared with the localized lookup instead of a literal, so the check holds
    // in whatever language the tests run.
    EXPECT_EQ(CloudStepBar::labelFor(CloudStage::recognizing), L10n::text(L10nKeys::Cloud::stepRecognizing));
    EXPECT_EQ(CloudStepBar::labelFor(CloudStage::uploaded), L10n::text(L10nKeys::Cloud::stepUploaded));
}

TEST(CloudStepBarTest, StepsAreJoinedByLinesAndTheCurrentNameStandsOut)
{
    // Lines only go between neighbours, so one step has no line at all, and the six steps below
    // have five.
    CloudStepBar single({step(CloudStage::uploaded, CloudTaskStepState::current)});
    EXPECT_EQ(single.groups().size(), 1);
    EXPECT_TRUE(single.connectors().isEmpty());

    const QList<CloudStage> stages = {CloudStage::uploaded,   CloudStage::queued,      CloudStage::prechecking,
                                      CloudStage::submitting, CloudStage::recognizing, CloudStage::finalizing};
    QList<CloudTaskStep> steps;
    // Steps 0 to 2 are done, 3 is current, 4 and 5 are pending, so one bar covers the states
    // before, at and after the current step.
    for (int i = 0; i < 6; ++i)
        steps << step(stages[i], i < 3 ? CloudTaskStepState::done
                                       : (i == 3 ? CloudTaskStepState::current : CloudTaskStepState::pending));
    CloudStepBar bar(steps);
    ASSERT_EQ(bar.groups().size(), 6);
    EXPECT_EQ(bar.connectors().size(), 5);
    for (int i = 0; i < 6; ++i) {
        QWidget *group = bar.groups().at(i);
        const QColor nameColor = nameOf(group)->palette().color(QPalette::WindowText);
        // Only index 3 gets the primary colour. Done and pending names share the tertiary one, so
        // the name colour marks the position and the symbol tells the state.
        EXPECT_EQ(nameColor, i == 3 ? Palette::textPrimary() : Palette::textTertiary()) << i;
        EXPECT_EQ(markOf(group)->property("symbol").toString(), CloudStepBar::symbolFor(steps[i].state)) << i;
    }
    // Index 4 is the recognizing stage in the list above, which shows that names follow the order
    // of the steps passed in.
    EXPECT_EQ(nameOf(bar.groups().at(4))->text(), L10n::text(L10nKeys::Cloud::stepRecognizing));

    // Squeezed: the lines give way, the names keep their whole width.
    bar.resize(60, 20);
    bar.show();
    // The layout has to have run at the squeezed size before widths are read, hence the wait for
    // the window to be exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    for (QWidget *line : bar.connectors())
        EXPECT_EQ(line->width(), 0);
    for (QWidget *group : bar.groups())
        EXPECT_GE(group->width(), group->sizeHint().width());
}

// ---- Dialogs ----------------------------------------------------------------------

struct Calls {
    // Raised by the callbacks each test case passes to its dialog. What counts as destructive or
    // keep is decided by the case, not by the dialog.
    int destructive = 0;
    int keep = 0;
    int usage = 0;
};

// A dialog of each kind on a window's dialog layers, the backdrop wired to the
// action that cancels nothing, as the windows place them.
class DialogHarness
{
public:
    DialogHarness()
    {
        window.resize(900, 700);
        layers = new DialogLayerStack(&window);
        window.show();
    }
    // The backdrop action holds the bare dialog pointer, so the dialog must live as long as its
    // layer can be clicked. It goes through dismiss(), leaving it to each dialog which of its
    // callbacks that runs.
    void place(DialogChrome *dialog)
    {
        current = dialog;
        layers->setLayer(30, dialog, [dialog] { dialog->dismiss(); }, DialogChrome::kBackdropDim);
    }
    QWidget *backdrop() const { return layers->topBackdrop(); }

    QWidget window;
    DialogLayerStack *layers = nullptr;
    DialogChrome *current = nullptr;
};

// Sends every dialog kind through the same sequence of checks and events. The counters are not
// reset between events, so each expectation is a running total and the order of the events
// matters.
TEST(RecognitionDialogsTest, ButtonsSizesAndTheChoiceThatCancelsNothing)
{
    struct Case {
        const char *name;
        // A factory and not a finished dialog, because each dialog must capture the Calls object
        // that the loop creates for its own case.
        std::function<DialogChrome *(Calls &)> make;
        QSize card;
        int messageHeight;
        QStringList buttonNames;
        // In the same order as buttonNames. These are minimum widths, since a long label may widen
        // a button.
        QList<int> widths;
        // Which counter a backdrop click, Escape and Return raise ("" for none).
        const char *dismissCounts;
        // "keep" where Return takes the harmless choice, empty where Return must leave that
        // counter alone.
        const char *returnCounts;
    };
    // 33 characters repeated 40 times give 1320, meant to overflow message areas that are only 120
    // or 130 pixels high.
    const QString longText = QStringLiteral("A message long enough to scroll. ").repeated(40);
    const std::vector<Case> cases = {
        {"confirm",
         [&](Calls &c) {
             // The destructive callback is passed before the keep one, while the buttons are
             // listed the other way round, with keepButton first.
             return new RecognitionCancelConfirmDialog(QStringLiteral("T"), longText, QStringLiteral("Cancel it"),
                                                       QStringLiteral("Keep"), [&c] { ++c.destructive; },
                                                       [&c] { ++c.keep; });
         },
         {460, 280},
         120,
         {"keepButton", "confirmButton"},
         {120, 120},
         "keep",
         ""},
        {"result with usage",
         [&](Calls &c) {
             // Passing true adds the usage button in front of the acknowledge button.
             return new RecognitionCancelResultDialog(QStringLiteral("T"), longText, true, [&c] { ++c.usage; },
                                                      [&c] { ++c.keep; });
         },
         {460, 280},
         120,
         {"usageButton", "acknowledgeButton"},
         {120, 120},
         "keep",
         "keep"},
        {"result alone",
         [&](Calls &c) {
             // With false there is only the acknowledge button, even though a usage callback is
             // still passed. The empty message also makes this the case that skips the scroll
             // check.
             return new RecognitionCancelResultDialog(QStringLiteral("T"), QString(), false, [&c] { ++c.usage; },
                                                      [&c] { ++c.keep; });
         },
         {460, 280},
         120,
         {"acknowledgeButton"},
         {120},
         "keep",
         "keep"},
        {"quit",
         [&](Calls &c) {
             // Here keep counts quitting while the remote work goes on, so the harmless choice is
             // the one that cancels no run, not one that stays in the app.
             return new QuitConfirmDialog(QStringLiteral("T"), longText, QStringLiteral("Cancel and quit"),
                                          QStringLiteral("Quit"), [&c] { ++c.destructive; }, [&c] { ++c.keep; });
         },
         {480, 300},
         130,
         {"continueAndQuitButton", "cancelAndQuitButton"},
         {140, 160},
         "keep",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the harness so that it is destroyed after it. The dialog's callbacks
        // hold a reference to this object.
        Calls calls;
        DialogHarness harness;
        DialogChrome *dialog = c.make(calls);
        harness.place(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.window));
        EXPECT_EQ(dialog->size(), c.card);
        EXPECT_EQ(dialog->messageArea()->height(), c.messageHeight);
        QStringList names;
        QList<int> widths;
        for (AppButton *button : dialog->buttons()) {
            names << button->objectName();
            widths << button->width();
        }
        // Checks the number and order of the buttons as well. The width loop below stops at the
        // shorter list, so a missing button is reported here and is not indexed there.
        EXPECT_EQ(names, c.buttonNames);
        // The designed widths, wider only where a label would be cut.
        for (qsizetype i = 0; i < widths.size() && i < c.widths.size(); ++i) {
            AppButton *button = dialog->buttons().at(i);
            // With a designed width of 120, a size hint of 95 leaves the button at 120 and a hint
            // of 150 makes it 150.
            EXPECT_EQ(widths[i], std::max(c.widths[i], button->sizeHint().width())) << i;
        }
        // Buttons sit at the trailing edge of the card.
        EXPECT_GT(dialog->buttons().last()->geometry().right(), dialog->width() - 40);

        // A click on the card does nothing; one beside it takes the harmless choice.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(30, dialog->height() / 2));
        EXPECT_EQ(calls.keep + calls.destructive + calls.usage, 0);
        // The point lies in the backdrop's corner, away from the card. The callbacks only count
        // and do not remove the dialog, so the same one can go on to receive the key presses.
        QTest::mouseClick(harness.backdrop(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(calls.keep, 1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_EQ(calls.keep, 2);
        QTest::keyClick(dialog, Qt::Key_Return);
        // The backdrop click and Escape have brought the count to 2. Return makes it 3 only where
        // the case names "keep".
        EXPECT_EQ(calls.keep, QByteArray(c.returnCounts) == "keep" ? 3 : 2);
        EXPECT_EQ(calls.destructive, 0) << "nothing but a button cancels";

        // Long messages scroll inside the fixed card.
        if (!dialog->message().isEmpty()) {
            // A maximum above 0 means the text is taller than the visible area, so it scrolls and
            // does not stretch the card.
            EXPECT_GT(dialog->messageArea()->verticalScrollBar()->maximum(), 0);
        }
        // The last button runs its own action.
        dialog->buttons().last()->click();
    }
}

TEST(RecognitionDialogsTest, ServerTextsAreShownAsPlainText)
{
    const QString markup = QStringLiteral("<b>bold</b> <a href='x'>link</a>");
    // The markup is used as title and as message, so both labels are covered. The callbacks can
    // stay empty because nothing is pressed.
    RecognitionCancelResultDialog dialog(markup, markup, false, {}, {});
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            // QLabel detects rich text by default and would render these tags, so the format has
            // to be set on every label that shows text.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
    EXPECT_EQ(dialog.message(), markup);
}

// ---- Quit question ----------------------------------------------------------------

class RunningRecognition : public QObject, public RecognitionQuitGuard
{
public:
    // Changed by the test between two questions to see that the dialog text follows the backend of
    // the current run.
    std::optional<RecognitionBackend> backend = RecognitionBackend::cloud;
    int cancels = 0;
    bool isRecognizing() const override { return true; }
    std::optional<RecognitionBackend> sessionBackend() const override { return backend; }
    // Only counts. The run still reports itself as recognizing afterwards, which lets the same
    // fixture ask a second time.
    void beginCancelForQuit() override { ++cancels; }
};

class QuitQuestionTest : public ::testing::Test
{
protected:
    QuitQuestionTest()
    {
        AppQuitCoordinator::Hooks hooks;
        // The two ways a quit can go ahead are counted separately, and neither ends the test
        // process.
        hooks.replyTerminate = [this] { ++terminations; };
        hooks.requestTerminate = [this] { ++requests; };
        hooks.bringToFront = [] {};
        // Grace periods never run on their own here.
        hooks.schedule = [](std::chrono::milliseconds, QObject *, std::function<void()>) {};
        coordinator.setHooks(std::move(hooks));
        // The guard has to be attached before a close is intercepted, as the coordinator learns
        // from it that a run is going on.
        coordinator.attach(&recognition, nullptr);
        window.resize(900, 700);
        layers = new DialogLayerStack(&window);
        presenter = std::make_unique<QuitQuestionPresenter>(layers, 40, &coordinator);
        window.show();
    }

    // Members are destroyed in reverse order, so the presenter goes before the coordinator and the
    // window, and the coordinator before the guard it points to.
    RunningRecognition recognition;
    AppQuitCoordinator coordinator;
    QWidget window;
    DialogLayerStack *layers = nullptr;
    std::unique_ptr<QuitQuestionPresenter> presenter;
    int terminations = 0;
    int requests = 0;
};

TEST_F(QuitQuestionTest, ShownWhileAskedAndEachChoiceClearsIt)
{
    EXPECT_EQ(layers->layer(40), nullptr);
    // True means the close was held back, so the question must be up by the time the call returns.
    ASSERT_TRUE(coordinator.interceptWindowClose());
    ASSERT_NE(presenter->dialog(), nullptr);
    EXPECT_EQ(layers->layer(40), presenter->dialog());
    EXPECT_EQ(layers->dim(40), 0.35);
    EXPECT_EQ(presenter->dialog()->message(), LocalizedDomain::recognitionQuitBody(RecognitionBackend::cloud));
    EXPECT_EQ(presenter->dialog()->title(), L10n::text(L10nKeys::Quit::recognitionTitle));

    // Cancel and quit: the run is stopped for quitting and the question goes.
    presenter->dialog()->buttons().last()->click();
    EXPECT_EQ(recognition.cancels, 1);
    // The coordinator's pending backend and the layer are checked together, since a card left
    // without a question, or the reverse, would block the next one.
    EXPECT_FALSE(coordinator.confirmBackend());
    EXPECT_EQ(layers->layer(40), nullptr);

    // Asked again; a click beside the card leaves the remote work running and quits.
    recognition.backend = RecognitionBackend::doubao;
    ASSERT_TRUE(coordinator.interceptWindowClose());
    ASSERT_NE(presenter->dialog(), nullptr);
    EXPECT_EQ(presenter->dialog()->message(), LocalizedDomain::recognitionQuitBody(RecognitionBackend::doubao));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(layers->topBackdrop(), Qt::LeftButton, {}, QPoint(5, 5));
    // Still 1 from the first answer, so the click on the backdrop cancelled nothing.
    EXPECT_EQ(recognition.cancels, 1);
    EXPECT_FALSE(coordinator.confirmBackend());
    EXPECT_EQ(layers->layer(40), nullptr);
    // The sum covers both answers and accepts either hook, so exactly one quit may have gone ahead
    // in the whole test.
    EXPECT_EQ(requests + terminations, 1) << "the quit went ahead";
}

} // namespace
