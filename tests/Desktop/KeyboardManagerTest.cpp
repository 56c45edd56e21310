// The keyboard control of the main window, driven by real key events
// through the windowing path (offscreen) into a small window over the real
// stores: every default key reaches its store action; nothing acts under a
// modal dialog, in a text field being edited, or in an auxiliary window;
// Ctrl combinations reach the menus.
#include "Foundation/KeyEventCapture.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nRuntime.h"
#include "Models/Config/ShortcutSlot.h"
#include "Desktop/AuxiliaryWindow.h"
#include "Desktop/KeyboardManager.h"
#include "Desktop/ModalSurface.h"
#include "support/AsyncTest.h"
#include "support/KeyboardStoresFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A focusable control that records the keys that reach it (a modifier key
// pressed on its own always passes and is left out).
class KeyRecorder : public QWidget
{
public:
    explicit KeyRecorder(QWidget *parent = nullptr) : QWidget(parent)
    {
        // A plain QWidget takes no focus by default; StrongFocus lets this one be reached by click
        // and by Tab, so it behaves like a real control in the focus checks.
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(40, 20);
    }
    // Key codes in the order they arrived. Tests compare the whole list, so it has to be cleared
    // between steps that are judged separately.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
            keys.append(key);
        // Accepting ends the event here. QWidget's own handler would ignore it, and the key would
        // travel on to the parent widget.
        event->accept();
    }
};

// Returns false if the window has not become active within 5 s. Callers assert on the result,
// because a widget has keyboard focus only while its window is the active one.
bool activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, 5000);
}

// Puts a running KeyboardManager over the stores of KeyboardStoresFixture and a window with three
// controls, the recorder focused. The tests start from cuts at 2, 4 and 6 s in a 10 s video, which
// gives segments 0-2, 2-4, 4-6 and 6-10, indexed 0 to 3.
class KeyboardManagerTest : public ::testing::Test, public KeyboardStoresFixture
{
protected:
    void SetUp() override
    {
        makeKeyboardStores();
        // The manager is given raw pointers, so the stores must exist before it is made, and it
        // must be gone before they are replaced or destroyed.
        manager = std::make_unique<KeyboardManager>(store.get(), cuts.get(), config.get(), toasts.get(), &capture);
        manager->start();

        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("main"));
        auto *column = new QVBoxLayout(window.get());
        // The window owns the three controls as their parent; these pointers dangle once the
        // window is reset.
        recorder = new KeyRecorder(window.get());
        field = new QLineEdit(window.get());
        button = new QPushButton(QStringLiteral("button"), window.get());
        column->addWidget(recorder);
        column->addWidget(field);
        column->addWidget(button);
        window->resize(300, 200);
        // Activation comes before setFocus(), since hasFocus() stays false in an inactive window.
        // A failed assertion here keeps the test body from running.
        ASSERT_TRUE(activate(window.get()));
        recorder->setFocus();
        ASSERT_TRUE(AsyncTest::waitUntil([this] { return recorder->hasFocus(); }, 20000));
    }

    void TearDown() override
    {
        // Window and manager go while the stores, which belong to the base fixture, are still
        // alive. Resetting the manager is harmless in a test that has already done so.
        window.reset();
        manager.reset();
    }

    // A press and release through the window system, as a user's key.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget *target = nullptr)
    {
        // The click goes to the QWindow, not to a widget, so Qt itself picks the focused widget
        // and the shortcut and modality handling take part. windowHandle() is null until the
        // window has been created natively, so the target must have been shown.
        QWidget *w = target ? target->window() : window.get();
        QTest::keyClick(w->windowHandle(), k, modifiers);
    }

    void bind(ShortcutSlot slot, const QString &text)
    {
        // Changes one slot in a copy and writes the whole set back, leaving the other bindings as
        // they were. Tests call this with the manager already started, so a new binding has to
        // work without a restart.
        Shortcuts shortcuts = config->shortcuts();
        ShortcutSlots::setValue(slot, text, shortcuts);
        config->updateShortcuts(shortcuts);
    }

    // Declared before the manager so that it is destroyed after it. It also outlives the managers
    // that some tests rebuild in a loop.
    KeyEventCapture capture;
    std::unique_ptr<KeyboardManager> manager;
    std::unique_ptr<QWidget> window;
    KeyRecorder *recorder = nullptr;
    QLineEdit *field = nullptr;
    QPushButton *button = nullptr;
};

} // namespace

TEST_F(KeyboardManagerTest, EveryDefaultKeyReachesItsStoreAction)
{
    // One frame at 25 frames per second: a step from 5 s lands on 5.04 or 4.96.
    const double frame = 0.04;
    // Each row runs as arrange, key press, verify. The lambdas reach the stores through the
    // fixture's members at the time they are called, so they see the fresh stores built for their
    // row, not the ones present when the table was made.
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> arrange;
        std::function<void()> verify;
    } cases[] = {
        {"Space plays", Qt::Key_Space, {}, [] {}, [&] { EXPECT_TRUE(store->isPlaying()); }},
        {"Space pauses", Qt::Key_Space, {}, [&] { store->togglePlay(); }, [&] { EXPECT_FALSE(store->isPlaying()); }},
        {"k plays", Qt::Key_K, {}, [] {}, [&] { EXPECT_TRUE(store->isPlaying()); }},
        {"Shift+K plays like k", Qt::Key_K, Qt::ShiftModifier, [] {}, [&] { EXPECT_TRUE(store->isPlaying()); }},
        {"l steps forward", Qt::Key_L, {}, [&] { playheadAt(5); },
         [&] { EXPECT_NEAR(store->currentTime(), 5 + frame, 1e-6); }},
        {"j steps back", Qt::Key_J, {}, [&] { playheadAt(5); },
         [&] { EXPECT_NEAR(store->currentTime(), 5 - frame, 1e-6); }},
        {"z pauses and goes one frame back", Qt::Key_Z, {}, [&] { playheadAt(5); store->togglePlay(); },
         [&] {
             // Playback was started in arrange, so this shows that the key paused it and did not
             // merely step.
             EXPECT_FALSE(store->isPlaying());
             EXPECT_NEAR(store->currentTime(), 5 - frame, 1e-6);
         }},
        {"c pauses and goes one frame on", Qt::Key_C, {}, [&] { playheadAt(5); store->togglePlay(); },
         [&] {
             EXPECT_FALSE(store->isPlaying());
             EXPECT_NEAR(store->currentTime(), 5 + frame, 1e-6);
         }},
        {"x adds a cut point", Qt::Key_X, {}, [&] { playheadAt(5); },
         [&] { EXPECT_EQ(cuts->cutPoints(), (QList<double>{2, 4, 5, 6})); }},
        {"a slows down", Qt::Key_A, {}, [] {}, [&] { EXPECT_EQ(store->speedLevel(), 2); }},
        {"d speeds up", Qt::Key_D, {}, [] {}, [&] { EXPECT_EQ(store->speedLevel(), 4); }},
        {"s starts moving the cut point at the playhead", Qt::Key_S, {}, [&] { playheadAt(4); },
         [&] {
             EXPECT_TRUE(cuts->isCutPointEditMode());
             // Among the cuts 2, 4 and 6, the one at the playhead, 4, has index 1.
             EXPECT_EQ(cuts->selectedCutPointIndex(), 1);
         }},
        {"f toggles the quick-cut panel", Qt::Key_F, {}, [] {},
         [&] { EXPECT_FALSE(cuts->isQuickCutPanelVisible()); }},
        {"q goes to the previous segment", Qt::Key_Q, {}, [&] { playheadAt(5); },
         [&] { EXPECT_DOUBLE_EQ(store->currentTime(), 2); }},
        {"e goes to the next segment", Qt::Key_E, {}, [&] { playheadAt(5); },
         [&] { EXPECT_DOUBLE_EQ(store->currentTime(), 6); }},
        {"Esc cancels a move", Qt::Key_Escape, {},
         [&] {
             playheadAt(4);
             // A failed ASSERT leaves just this lambda, not the test; the loop below checks for a
             // fatal failure after arrange for that reason.
             ASSERT_TRUE(cuts->handleMoveCutPointShortcut());
             playheadAt(4.5);
         },
         [&] {
             EXPECT_FALSE(cuts->isCutPointEditMode());
             // The playhead had gone on to 4.5 during the move. Committing would have given 2,
             // 4.5, 6; cancelling keeps the cut at 4.
             EXPECT_EQ(cuts->cutPoints(), (QList<double>{2, 4, 6}));
         }},
        {"Shift+Z zooms both strips", Qt::Key_Z, Qt::ShiftModifier, [] {},
         [&] { EXPECT_EQ(store->globalZoomAction(), VideoStore::GlobalZoomAction::maximize); }},
        {"Shift+S moves the nearest cut point here", Qt::Key_S, Qt::ShiftModifier, [&] { playheadAt(4.5); },
         [&] { EXPECT_EQ(cuts->cutPoints(), (QList<double>{2, 4.5, 6})); }},
        {"Ctrl+F marks the segment under the playhead", Qt::Key_F, Qt::ControlModifier, [&] { playheadAt(5); },
         [&] {
             // The playhead at 5 lies in the segment from 4 to 6, which is index 2.
             EXPECT_TRUE(cuts->segments()[2].exportSettings.has_value());
             EXPECT_EQ(toasts->kind(), ToastKind::warning);
         }},
        {"Ctrl+D discards the segment under the playhead", Qt::Key_D, Qt::ControlModifier, [&] { playheadAt(5); },
         [&] {
             EXPECT_TRUE(cuts->segments()[2].isDiscarded);
             EXPECT_EQ(toasts->kind(), ToastKind::warning);
         }},
        {"Shift+Ctrl+F marks the segment before", Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier,
         [&] { playheadAt(5); },
         [&] {
             // With the playhead in segment 2, the mark must land on segment 1, and segment 2 must
             // stay unmarked.
             EXPECT_TRUE(cuts->segments()[1].exportSettings.has_value());
             EXPECT_FALSE(cuts->segments()[2].exportSettings.has_value());
         }},
        {"Shift+Ctrl+D discards the segment before", Qt::Key_D, Qt::ShiftModifier | Qt::ControlModifier,
         [&] { playheadAt(5); },
         [&] {
             EXPECT_TRUE(cuts->segments()[1].isDiscarded);
             EXPECT_FALSE(cuts->segments()[2].isDiscarded);
         }},
        {"Shift+Ctrl+F on the first segment", Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier,
         [&] { playheadAt(1); },
         [&] { EXPECT_EQ(toasts->message(), L10nRuntime::text(L10nKeys::Message::noPreviousSegment)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh stores for every key.
        manager.reset();
        // The manager is already gone at this point, so nothing that listens for keys still points
        // at the stores being dropped.
        cuts.reset();
        store.reset();
        config.reset();
        toasts.reset();
        makeKeyboardStores();
        manager = std::make_unique<KeyboardManager>(store.get(), cuts.get(), config.get(), toasts.get(), &capture);
        manager->start();
        c.arrange();
        // Without this, a row whose arrange failed would go on to press its key and report
        // misleading failures.
        if (::testing::Test::HasFatalFailure())
            return;
        key(c.key, c.modifiers);
        // The position checks in verify read currentTime(), so outstanding seeks are finished
        // first.
        player->completeAllSeeks();
        c.verify();
        EXPECT_TRUE(recorder->keys.isEmpty()) << "the key also reached the control";
        // The recorder is shared by the whole loop. Clearing it keeps a key that leaked in one row
        // from failing the rows after it.
        recorder->keys.clear();
    }
}

// x where a cut would leave a piece too short to hold a frame (within 0.1 s of
// either end of the 10 s video, or of another cut) pauses and cuts nothing,
// and a warning says why; anywhere else it cuts without a word.
TEST_F(KeyboardManagerTest, ARefusedCutSaysWhy)
{
    const QList<double> before{2, 4, 6};
    // The distances decide each row: 9.92 leaves 0.08 s before the end and 5.96 is 0.04 s before
    // the cut at 6, both under 0.1 s and refused; 0.2 and 9.8 leave 0.2 s at their end of the
    // video and are cut.
    const struct {
        const char *name;
        double at;
        const L10nKey *refusal; // none: the cut is made
    } cases[] = {
        {"at the start", 0, &L10nKeys::Message::cutTooNearStart},
        {"just after the start", 0.05, &L10nKeys::Message::cutTooNearStart},
        {"just before the end", 9.95, &L10nKeys::Message::cutTooNearEnd},
        {"two frames before the end", 9.92, &L10nKeys::Message::cutTooNearEnd},
        {"just after a cut", 4.05, &L10nKeys::Message::cutTooNearCutPoint},
        {"just before a cut", 5.96, &L10nKeys::Message::cutTooNearCutPoint},
        {"far enough from the start", 0.2, nullptr},
        {"far enough from the end", 9.8, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh stores for every press: no toast up, the three cuts in place.
        manager.reset();
        cuts.reset();
        store.reset();
        config.reset();
        toasts.reset();
        makeKeyboardStores();
        manager = std::make_unique<KeyboardManager>(store.get(), cuts.get(), config.get(), toasts.get(), &capture);
        manager->start();
        playheadAt(c.at);
        // Playback runs before the press, so the paused state checked afterwards can only come
        // from the key, whether the cut is made or refused.
        store->togglePlay();
        ASSERT_TRUE(store->isPlaying());

        key(Qt::Key_X);
        player->completeAllSeeks();
        EXPECT_FALSE(store->isPlaying());
        if (c.refusal) {
            EXPECT_EQ(cuts->cutPoints(), before);
            // The message is built with the 0.1 s limit as its argument, so the number the user
            // reads is checked along with the wording.
            EXPECT_EQ(toasts->message(), L10nRuntime::text(*c.refusal, {FormatArg(0.1)}));
            EXPECT_EQ(toasts->kind(), ToastKind::warning);
        } else {
            EXPECT_EQ(cuts->cutPoints().size(), 4);
            // contains() compares doubles exactly: the new cut must sit at the very time of the
            // playhead, not at a rounded one.
            EXPECT_TRUE(cuts->cutPoints().contains(c.at));
            EXPECT_EQ(toasts->message(), std::nullopt);
        }
    }
}

TEST_F(KeyboardManagerTest, DigitsChooseTheSpeedPresetAndNameIt)
{
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5};
    // Counting down makes 1 the last digit pressed, which leaves index 0 for the check on the 6
    // below.
    for (int i = 4; i >= 0; --i) {
        SCOPED_TRACE(i + 1);
        key(digits[i]);
        EXPECT_EQ(config->activeSpeedPresetIndex(), i);
        EXPECT_EQ(toasts->message(),
                  L10nRuntime::text(L10nKeys::Message::speedPreset, {FormatArg(config->speedPresetDisplayName(i))}));
        EXPECT_EQ(toasts->kind(), ToastKind::info);
    }
    // There is no sixth preset: the choice stays at index 0, yet the key is still swallowed and
    // does not reach the control.
    key(Qt::Key_6);
    EXPECT_EQ(config->activeSpeedPresetIndex(), 0);
    EXPECT_TRUE(recorder->keys.isEmpty());
}

TEST_F(KeyboardManagerTest, AddingWhileMovingWarnsWithTheMoveKeyAndAddsNothing)
{
    // This slot holds the key that starts and commits a move. Rebinding it shows that the warning
    // names the key now in force, not the default s.
    bind(ShortcutSlot::undoCutPoint, QStringLiteral("m"));
    playheadAt(4);
    key(Qt::Key_M);
    ASSERT_TRUE(cuts->isCutPointEditMode());
    playheadAt(4.5);
    key(Qt::Key_X);
    // The playhead is at 4.5 but the list still reads 4: a move changes the cut when it is
    // committed, not while it is under way.
    EXPECT_EQ(cuts->cutPoints(), (QList<double>{2, 4, 6}));
    EXPECT_EQ(toasts->message(),
              L10nRuntime::text(L10nKeys::Message::finishMoveEditing, {FormatArg(QStringLiteral("m"))}));
    key(Qt::Key_M); // commits the move
    EXPECT_FALSE(cuts->isCutPointEditMode());
    EXPECT_EQ(cuts->cutPoints(), (QList<double>{2, 4.5, 6}));
}

// What the settings accept fires: texts in another case, with spaces or with a modifier.
TEST_F(KeyboardManagerTest, StoredTextsAreMatchedInCanonicalForm)
{
    // A capital letter in a stored text does not ask for Shift; plain k must still fire it. Shift
    // counts when it is spelled out, as in the shift+x binding here.
    bind(ShortcutSlot::togglePlay, QStringLiteral("K"));
    bind(ShortcutSlot::fastForward, QStringLiteral(" l"));
    bind(ShortcutSlot::addCutPoint, QStringLiteral("shift+x"));
    bind(ShortcutSlot::customFunction, QStringLiteral("ab")); // can never fire
    bind(ShortcutSlot::nextSegment, QString(QChar(0x01)));     // can never fire

    key(Qt::Key_K);
    EXPECT_TRUE(store->isPlaying());
    // Stops playback again, so the step by l is measured from a playhead standing at 5.
    store->togglePlay();
    playheadAt(5);
    key(Qt::Key_L);
    player->completeAllSeeks();
    EXPECT_NEAR(store->currentTime(), 5.04, 1e-6);
    key(Qt::Key_X);
    // The slot now wants Shift, so a plain x adds nothing and the three cuts remain; the press
    // with Shift makes the fourth.
    EXPECT_EQ(cuts->cutPoints().size(), 3);
    key(Qt::Key_X, Qt::ShiftModifier);
    EXPECT_EQ(cuts->cutPoints().size(), 4);
    key(Qt::Key_A);
    // The text "ab" bound above must not be cut down to its first letter and take a away from its
    // own slot.
    EXPECT_EQ(store->speedLevel(), 2); // "a" still slows down
    const double before = store->currentTime();
    key(Qt::Key_F); // its slot now holds "ab"
    key(Qt::Key_E); // its slot now holds a control character
    player->completeAllSeeks();
    // The panel starts out visible, so f, which toggles it by default, has done nothing here.
    EXPECT_TRUE(cuts->isQuickCutPanelVisible());
    EXPECT_DOUBLE_EQ(store->currentTime(), before);
    EXPECT_TRUE(recorder->keys.isEmpty());
}

TEST_F(KeyboardManagerTest, NothingActsWhileATextFieldIsBeingEdited)
{
    field->setFocus();
    ASSERT_TRUE(AsyncTest::waitUntil([this] { return field->hasFocus(); }, 20000));
    playheadAt(5);
    for (Qt::Key k : {Qt::Key_K, Qt::Key_Space, Qt::Key_X, Qt::Key_1})
        key(k);
    key(Qt::Key_F, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ShiftModifier);
    // The four plain keys typed k, space, x and 1. Just the start is compared, which leaves open
    // what the two modified presses add to the field.
    EXPECT_TRUE(field->text().startsWith(QStringLiteral("k x1"))) << field->text().toStdString();
    EXPECT_FALSE(store->isPlaying());
    EXPECT_EQ(cuts->cutPoints().size(), 3);
    EXPECT_EQ(config->activeSpeedPresetIndex(), 0);
    EXPECT_FALSE(cuts->segments()[2].exportSettings.has_value());
    EXPECT_EQ(store->globalZoomAction(), VideoStore::GlobalZoomAction::reset);
    // Capture handlers are not asked either.
    int asked = 0;
    // The handler would take any key offered to it, so the q arriving in the field is a second
    // sign that it was not asked. It refers to a local variable and has to be removed before the
    // test ends.
    const QUuid id = capture.push([&asked](const KeyPress &) { ++asked; return true; });
    key(Qt::Key_Q);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(field->text().endsWith(QStringLiteral("q")));
    capture.remove(id);

    // A read-only field takes no typing, so the shortcuts act.
    field->setReadOnly(true);
    // The field still has the focus; being read-only is the one thing that changed.
    key(Qt::Key_K);
    EXPECT_TRUE(store->isPlaying());
}

TEST_F(KeyboardManagerTest, NothingActsUnderAModalDialog)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("question"), QStringLiteral("body"),
                    QMessageBox::Ok | QMessageBox::Cancel, window.get());
    // The default button has the focus when the box opens, so Space presses it and closes the box.
    box.setDefaultButton(QMessageBox::Ok);
    QSignalSpy finished(&box, &QDialog::finished);
    // open() returns at once, where exec() would block the test in its own event loop before a key
    // could be sent.
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box, 5000));

    // Keys typed into the dialog belong to it: Space presses its focused button.
    QTest::keyClick(box.windowHandle(), Qt::Key_K);
    QTest::keyClick(box.windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(store->isPlaying());
    // The box finishing shows that Space really arrived at its button, so the unchanged playback
    // is not just the result of a lost key.
    EXPECT_TRUE(AsyncTest::waitUntil([&] { return finished.size() == 1; }, 20000));

    // Even a press delivered to the main window's control while a dialog is
    // modal over it passes on untouched.
    QDialog sheet(window.get());
    // Modality has to be set before the dialog is shown; Qt does not apply a change to a visible
    // window.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, 5000));
    // Sent to the widget directly, because a click through the blocked main window would not be
    // delivered under a modal dialog.
    QTest::keyClick(recorder, Qt::Key_Space);
    QTest::keyClick(recorder, Qt::Key_X);
    EXPECT_FALSE(store->isPlaying());
    EXPECT_EQ(cuts->cutPoints().size(), 3);
    EXPECT_EQ(recorder->keys, (QList<int>{Qt::Key_Space, Qt::Key_X}));
    sheet.hide();
    recorder->keys.clear();

    // An in-window dialog layer counts the same while it is shown.
    QWidget overlay(window.get());
    // The overlay is a child widget, not a window, so Qt's own modality knows nothing of it;
    // tracking is what makes the keyboard control respect it.
    ModalSurface::track(&overlay);
    overlay.show();
    QTest::keyClick(recorder, Qt::Key_K);
    EXPECT_FALSE(store->isPlaying());
    // Hiding alone ends the block. The overlay is still tracked when the next k starts playback.
    overlay.hide();
    QTest::keyClick(recorder, Qt::Key_K);
    EXPECT_TRUE(store->isPlaying());
}

TEST_F(KeyboardManagerTest, AuxiliaryWindowsKeepTheirKeyboardNavigation)
{
    QWidget settings;
    // The settings id as object name is how this plain QWidget is presented as the settings
    // window.
    settings.setObjectName(AuxiliaryWindow::settingsId);
    auto *column = new QVBoxLayout(&settings);
    auto *first = new QPushButton(QStringLiteral("first"), &settings);
    auto *second = new QPushButton(QStringLiteral("second"), &settings);
    auto *list = new KeyRecorder(&settings);
    column->addWidget(first);
    column->addWidget(second);
    column->addWidget(list);
    ASSERT_TRUE(activate(&settings));
    first->setFocus();
    ASSERT_TRUE(AsyncTest::waitUntil([&] { return first->hasFocus(); }, 20000));
    QSignalSpy clicked(second, &QPushButton::clicked);

    key(Qt::Key_Tab, Qt::NoModifier, &settings);
    // Tab moves on in the order the buttons were made. In the main window the same key is
    // swallowed.
    EXPECT_TRUE(second->hasFocus());
    key(Qt::Key_Space, Qt::NoModifier, &settings);
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_FALSE(store->isPlaying());

    list->setFocus();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Return, Qt::Key_K, Qt::Key_X, Qt::Key_1})
        key(k, Qt::NoModifier, &settings);
    // The keys arrive complete and in order, including k, x and 1, which are shortcuts in the main
    // window.
    EXPECT_EQ(list->keys, (QList<int>{Qt::Key_Down, Qt::Key_Return, Qt::Key_K, Qt::Key_X, Qt::Key_1}));
    EXPECT_FALSE(store->isPlaying());
    EXPECT_EQ(cuts->cutPoints().size(), 3);
    EXPECT_EQ(config->activeSpeedPresetIndex(), 0);

    // A dialog of the settings window too.
    QDialog sheet(&settings);
    auto *inSheet = new KeyRecorder(&sheet);
    ASSERT_TRUE(activate(&sheet));
    inSheet->setFocus();
    // A dialog is a window of its own, so key() sends to the sheet itself and not to the settings
    // window that is its parent.
    key(Qt::Key_K, Qt::NoModifier, &sheet);
    EXPECT_EQ(inSheet->keys, QList<int>{Qt::Key_K});
    EXPECT_FALSE(store->isPlaying());
}

TEST_F(KeyboardManagerTest, CtrlCombinationsReachTheMenusAndOtherShortcutsStayFree)
{
    QAction find(QStringLiteral("find"));
    // These combinations share their letter with default shortcuts: k plays and Shift+Z zooms. The
    // checks at the end show that Ctrl keeps them apart.
    find.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    QAction undo(QStringLiteral("undo"));
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction refresh(QStringLiteral("refresh"));
    refresh.setShortcut(QKeySequence(Qt::Key_F5));
    // A menu item on a key the keyboard control acts on loses it to the mark.
    QAction clash(QStringLiteral("clash"));
    clash.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // A QAction's shortcut is live only once the action has been added to a widget; here it then
    // works while the main window is active.
    for (QAction *a : {&find, &undo, &refresh, &clash})
        window->addAction(a);
    QSignalSpy found(&find, &QAction::triggered);
    QSignalSpy undone(&undo, &QAction::triggered);
    QSignalSpy refreshed(&refresh, &QAction::triggered);
    QSignalSpy clashed(&clash, &QAction::triggered);

    key(Qt::Key_K, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_F5);
    playheadAt(5);
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(undone.size(), 1);
    EXPECT_EQ(refreshed.size(), 1);
    EXPECT_EQ(clashed.size(), 0);
    EXPECT_TRUE(cuts->segments()[2].exportSettings.has_value());
    EXPECT_FALSE(store->isPlaying());
    EXPECT_EQ(store->globalZoomAction(), VideoStore::GlobalZoomAction::reset);

    // Without a menu item a Ctrl key passes on to the control.
    key(Qt::Key_J, Qt::ControlModifier);
    // Nothing claims Ctrl+J, so it arrives at the recorder, while plain j would have been taken as
    // a step back.
    EXPECT_EQ(recorder->keys, QList<int>{Qt::Key_J});
}

// "ctrl" typed in a binding is the Ctrl key: a free Ctrl combination fires the
// slot ahead of the menus, one of the application's own stays with its menu
// item (the settings warn of it), and the Super key is another key.
TEST_F(KeyboardManagerTest, ABindingTypedWithCtrlFiresOnCtrlUnlessTheApplicationKeepsTheKey)
{
    QAction undo(QStringLiteral("undo"));
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction find(QStringLiteral("find"));
    find.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    for (QAction *a : {&undo, &find})
        window->addAction(a);
    QSignalSpy undone(&undo, &QAction::triggered);
    QSignalSpy found(&find, &QAction::triggered);

    // Two bindings that each meet a menu action: Ctrl+K is free for the user, so the slot wins
    // over find; Ctrl+Z is one the application keeps, so undo wins and playback never starts.
    bind(ShortcutSlot::addCutPoint, QStringLiteral("ctrl+k"));
    bind(ShortcutSlot::togglePlay, QStringLiteral("Ctrl+Z"));
    bind(ShortcutSlot::customFunction, QStringLiteral("super+q"));
    const qsizetype cutsBefore = cuts->cutPoints().size();
    playheadAt(5);
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(cuts->cutPoints().size(), cutsBefore + 1);
    EXPECT_EQ(found.size(), 0);
    key(Qt::Key_K, Qt::MetaModifier); // no binding of Super+K, nor of k any more
    EXPECT_EQ(cuts->cutPoints().size(), cutsBefore + 1);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone.size(), 1);
    EXPECT_FALSE(store->isPlaying());

    // Ctrl+Q must leave the panel as it is and Super+Q must toggle it, so the two modifiers cannot
    // stand for each other.
    const bool shown = cuts->isQuickCutPanelVisible();
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(cuts->isQuickCutPanelVisible(), shown);
    key(Qt::Key_Q, Qt::MetaModifier);
    EXPECT_NE(cuts->isQuickCutPanelVisible(), shown);
}

TEST_F(KeyboardManagerTest, TheMainWindowSwallowsOtherKeysButLetsEscapeThrough)
{
    // None of these has a shortcut in the default bindings, yet they are swallowed too, so they
    // cannot move the focus or press a control.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Left, Qt::Key_Return, Qt::Key_Tab, Qt::Key_M, Qt::Key_F3})
        key(k);
    EXPECT_TRUE(recorder->keys.isEmpty());
    EXPECT_TRUE(recorder->hasFocus()); // Tab moved nothing

    key(Qt::Key_Escape); // no cut point is being moved
    EXPECT_EQ(recorder->keys, QList<int>{Qt::Key_Escape});

    // While a dialog is open on the window, Esc is the dialog's even during a move.
    playheadAt(4);
    // Starts the move through the store, so that Esc would have something to cancel if the
    // shortcut acted.
    ASSERT_TRUE(cuts->handleMoveCutPointShortcut());
    QDialog panel(window.get());
    panel.show();
    // The panel is not modal. Making the main window active again sends Esc to the recorder while
    // the panel is merely open.
    ASSERT_TRUE(activate(window.get()));
    recorder->setFocus();
    recorder->keys.clear();
    key(Qt::Key_Escape);
    EXPECT_TRUE(cuts->isCutPointEditMode());
    EXPECT_EQ(recorder->keys, QList<int>{Qt::Key_Escape});
}

TEST_F(KeyboardManagerTest, CaptureHandlersTakeKeysBeforeTheShortcuts)
{
    QStringList taken;
    // Returning true takes the key away from the shortcuts; returning false leaves it to them. The
    // handler writes to a local list, so it is removed before that list goes out of scope.
    const QUuid id = capture.push([&taken](const KeyPress &p) {
        if (p.modifiers != 0 || p.text != u"k")
            return false;
        taken << p.text;
        return true;
    });
    key(Qt::Key_K);
    EXPECT_EQ(taken, QStringList{"k"});
    EXPECT_FALSE(store->isPlaying());
    key(Qt::Key_K, Qt::ShiftModifier); // declined: the shortcut acts
    EXPECT_TRUE(store->isPlaying());
    capture.remove(id);
}

TEST_F(KeyboardManagerTest, ListensOnceFromStartUntilStop)
{
    // One press has to toggle once; toggled twice, playback would be paused again and the next
    // check would fail.
    manager->start(); // a second start adds no second filter
    key(Qt::Key_K);
    EXPECT_TRUE(store->isPlaying());
    EXPECT_TRUE(manager->isListening());

    manager->stop();
    manager->stop();
    EXPECT_FALSE(manager->isListening());
    key(Qt::Key_K);
    // Still playing from the first press: after stop() the k no longer toggles and goes to the
    // control instead.
    EXPECT_TRUE(store->isPlaying());
    EXPECT_EQ(recorder->keys, QList<int>{Qt::Key_K});

    manager->start();
    // Destroyed while listening, without a stop() first. The k that follows must reach the
    // recorder as if no manager had ever been there.
    manager.reset(); // its end stops it
    key(Qt::Key_K);
    EXPECT_TRUE(store->isPlaying());
    EXPECT_EQ(recorder->keys, (QList<int>{Qt::Key_K, Qt::Key_K}));
}

TEST(KeyboardManagerKeyPress, ReadsCtrlAsCommandAndTheKeyIgnoringModifiersButShift)
{
    // Letters come out in lower case with Shift kept as a flag, while the keypad flag is dropped:
    // Alt with keypad K gives "k" and option alone. Tab, Return, arrows and function keys have an
    // empty text, so they cannot match a binding by their character.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        unsigned flags;
    } cases[] = {
        {Qt::Key_K, Qt::NoModifier, "k", 0},
        {Qt::Key_K, Qt::ShiftModifier, "k", KeyPress::shift},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "z", KeyPress::command | KeyPress::shift},
        {Qt::Key_K, Qt::MetaModifier, "k", KeyPress::super},
        {Qt::Key_K, Qt::AltModifier | Qt::KeypadModifier, "k", KeyPress::option},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", KeyPress::shift},
        {Qt::Key_3, Qt::KeypadModifier, "3", 0},
        {Qt::Key_Space, Qt::NoModifier, " ", 0},
        {Qt::Key_Escape, Qt::ShiftModifier, QString(QChar(0x1b)), KeyPress::shift},
        {Qt::Key_Adiaeresis, Qt::NoModifier, QStringLiteral("ä"), 0},
        {Qt::Key_Tab, Qt::NoModifier, "", 0},
        {Qt::Key_Return, Qt::NoModifier, "", 0},
        {Qt::Key_Left, Qt::NoModifier, "", 0},
        {Qt::Key_F5, Qt::NoModifier, "", 0},
    };
    for (const auto &c : cases) {
        // Names the row by its key, since several rows have an empty text that would say nothing
        // in a failure report.
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // The event is built without a text of its own, so the expected characters must come from
        // the key code.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(KeyboardManager::keyPress(event), (KeyPress{c.text, c.flags}));
    }
}
