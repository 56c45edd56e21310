/*
 * Drives the text, number and rename fields as a user would, with synthetic keys, clicks and hover
 * events, and checks the pure functions behind them with tables of values. The widget tests that
 * need focus put their field in a Window and open it first, since focus can be relied on only in
 * an active window. Signals are gathered in spies or vectors and then compared with the field's
 * own state. The rename tests add a harness that plays the field's parent, because the field
 * reports its edits and the parent decides when editing starts and stops.
 */
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/ClearGlyphButton.h"
#include "DesignSystem/Components/InlineRenameField.h"
#include "DesignSystem/Components/InlineRenameMetrics.h"
#include "DesignSystem/Components/NumberInputField.h"
#include "DesignSystem/Components/NumberInputLogic.h"
#include "DesignSystem/Components/NumericLineEdit.h"
#include "DesignSystem/Components/RenameLineEdit.h"
#include "DesignSystem/Components/RepeatStepButton.h"
#include "DesignSystem/Components/SingleLineTextField.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "Desktop/FocusDismissMonitor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The member initializer reads the current setting before the constructor body switches it on, so
// the destructor restores the earlier value, even when a failed ASSERT leaves the test early.
// Tests declare it first, so it is destroyed after their widgets.
struct ReduceMotion {
    bool saved = MotionSupport::reduceMotion();
    ReduceMotion() { MotionSupport::setReduceMotion(true); }
    ~ReduceMotion() { MotionSupport::setReduceMotion(saved); }
};

// A shown, active window with a plain line edit to move the focus to.
struct Window {
    // Must stay the first member: the layout and the line edit are built on its address, and as
    // its children they are deleted with it.
    QWidget widget;
    QVBoxLayout *layout = new QVBoxLayout(&widget);
    QLineEdit *elsewhere = new QLineEdit(&widget);

    Window() { layout->addWidget(elsewhere); }
    // Returns false when the window does not become active in time. Callers wrap it in
    // ASSERT_TRUE, as the focus checks that follow would mean nothing in an inactive window.
    bool open()
    {
        widget.show();
        QApplication::setActiveWindow(&widget);
        return QTest::qWaitForWindowActive(&widget);
    }
};

} // namespace

TEST(AppTextFieldTest, StateTables)
{
    using S = AppTextField::State;
    EXPECT_EQ(AppTextField::backgroundColor(S{false, true, false, false, false}).alpha(), 0);
    EXPECT_EQ(AppTextField::backgroundColor(S{true, false, false, false, false}), Palette::surfaceInset());
    EXPECT_EQ(AppTextField::backgroundColor(S{}), Palette::surfaceField());

    // The rows fix which flag wins when several are set. The second flag beats the three after it
    // and leaves no visible border, the first beats the third, and the fourth beats the fifth.
    // Only the third and the fourth flag widen the border to 1.5.
    const struct {
        S state;
        QColor border;
        double width;
    } cases[] = {
        {S{false, true, true, true, true}, QColor(Qt::transparent), 1},
        {S{true, false, true, false, false}, Palette::separator(), 1}, // disabled and in error
        {S{false, false, true, false, false}, Palette::danger(), 1.5},
        {S{false, false, false, true, true}, Palette::active(), 1.5},
        {S{false, false, false, false, true}, Palette::fieldBorderHover(), 1},
        {S{}, Palette::fieldBorder(), 1},
    };
    for (const auto &c : cases) {
        // Compares the packed channel values, because QColor's own equality also depends on the
        // colour model an object was built with.
        EXPECT_EQ(AppTextField::borderColor(c.state).rgba(), c.border.rgba());
        EXPECT_DOUBLE_EQ(AppTextField::borderWidth(c.state), c.width);
    }
    // The tolerance of 0.01 absorbs the rounding of the stored alpha channel.
    EXPECT_NEAR(AppTextField::focusRingColor(S{false, false, true, true, false}, ColorAppearance::light).alphaF(), 0.18, 0.01);
    EXPECT_EQ(AppTextField::focusRingColor(S{}, ColorAppearance::dark), Palette::fieldFocusRing(ColorAppearance::dark));

    EXPECT_EQ(AppTextField(QString(), AppTextField::Kind::text, AppTextField::Size::compact).sizeHint().height(), 24);
    EXPECT_EQ(AppTextField(QString(), AppTextField::Kind::multiline).sizeHint().height(), 60);
}

TEST(AppTextFieldTest, SearchClearSecureRevealAndSubmit)
{
    ReduceMotion reduce;
    Window w;
    auto *search = new AppTextField(QStringLiteral("Search"), AppTextField::Kind::search);
    auto *secure = new AppTextField(QStringLiteral("Key"), AppTextField::Kind::secure);
    auto *readOnly = new AppTextField(QStringLiteral("Path"));
    readOnly->setReadOnly(true);
    // The fields are created without a parent; adding them to the layout makes them children of
    // the window's widget, which deletes them.
    w.layout->addWidget(search);
    w.layout->addWidget(secure);
    w.layout->addWidget(readOnly);
    ASSERT_TRUE(w.open());

    QSignalSpy focusSpy(search, &AppTextField::focusChanged);
    QSignalSpy textSpy(search, &AppTextField::textChanged);
    // An empty search field has no trailing button at all, so the pointer is null until text is
    // typed and null again after clearing. Fetch it anew each time and do not keep it across an
    // edit.
    EXPECT_EQ(search->trailingButton(), nullptr);
    search->requestFocus();
    QTest::keyClicks(search->lineEditor(), QStringLiteral("ab"));
    EXPECT_EQ(search->text(), QStringLiteral("ab"));
    EXPECT_EQ(textSpy.count(), 2); // every edit reaches the owner
    ASSERT_NE(search->trailingButton(), nullptr);
    search->trailingButton()->click();
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(search->trailingButton(), nullptr);
    // The click on the clear button must not cost the editor its focus, so that typing can go on
    // at once.
    EXPECT_TRUE(search->lineEditor()->hasFocus());

    QSignalSpy submitSpy(search, &AppTextField::submitted);
    QTest::keyClicks(search->lineEditor(), QStringLiteral("x"));
    QTest::keyClick(search->lineEditor(), Qt::Key_Return);
    EXPECT_EQ(submitSpy.count(), 1);
    // Return submits and also ends editing, which is why the focus is requested again before Esc
    // is tried.
    EXPECT_FALSE(search->isFocused());
    // Esc ends editing and keeps the text.
    search->requestFocus();
    QTest::keyClick(search->lineEditor(), Qt::Key_Escape);
    EXPECT_EQ(search->text(), QStringLiteral("x"));
    // Still 1, the count from Return: leaving by Esc does not submit.
    EXPECT_EQ(submitSpy.count(), 1);
    ASSERT_GE(focusSpy.count(), 2);
    EXPECT_FALSE(focusSpy.last().at(0).toBool());

    secure->setText(QStringLiteral("hunter2"));
    secure->requestFocus();
    ASSERT_NE(secure->trailingButton(), nullptr);
    EXPECT_EQ(secure->lineEditor()->echoMode(), QLineEdit::Password);
    // Unlike the clear button, the reveal button ends editing: the echo mode changes to Normal and
    // the focus goes, while the text stays as it was.
    secure->trailingButton()->click();
    EXPECT_TRUE(secure->revealsSecure());
    EXPECT_EQ(secure->lineEditor()->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(secure->isFocused());
    EXPECT_EQ(secure->text(), QStringLiteral("hunter2"));

    // Read-only: no hover, no focus from a tap, still selectable.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // sendEvent delivers the event directly and returns when it is handled, so hovering is tested
    // without a real pointer and can be checked on the next line.
    QApplication::sendEvent(readOnly, &enter);
    EXPECT_FALSE(readOnly->isHovering());
    readOnly->requestFocus();
    EXPECT_FALSE(readOnly->isFocused());
    EXPECT_TRUE(readOnly->lineEditor()->isReadOnly());
}

TEST(NumberInputLogicTest, ParsingSanitisingFormattingAndStepping)
{
    using namespace NumberInputLogic;
    // A point may lead or trail the digits, but at least one digit is needed, and an exponent
    // needs its own digits: 1e3 parses, 1e does not.
    for (const char *ok : {"5", "5.", ".5", "-3", "1e3", "+2.5"})
        EXPECT_TRUE(parseNumber(QString::fromLatin1(ok)).has_value()) << ok;
    for (const char *bad : {"", ".", "-", "1.2.3", "abc", "1e"})
        EXPECT_FALSE(parseNumber(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_FALSE(parseNumber(QStringLiteral("\u0661\u0662")).has_value()); // Arabic-Indic digits
    // The tab, the space and the no-break space are all stripped.
    EXPECT_EQ(trimmed(QStringLiteral("\t 12\u00A0")), QStringLiteral("12"));

    // Sanitising filters characters and does not convert the number. With the flag set the point
    // goes as well as the sign, so -12.5 becomes 125 and not 12. Without it the first point is
    // kept and later ones are dropped, so 1.2.3 becomes 1.23.
    EXPECT_EQ(sanitize(QStringLiteral("-12.5"), false), QStringLiteral("12.5"));
    EXPECT_EQ(sanitize(QStringLiteral("-12.5"), true), QStringLiteral("125"));
    EXPECT_EQ(sanitize(QStringLiteral("1.2.3"), false), QStringLiteral("1.23"));
    EXPECT_EQ(sanitize(QStringLiteral("\u00BD7"), true), QStringLiteral("\u00BD7")); // numerals pass the filter

    // A whole step such as 60 still gives one decimal, 0.25 gives two, and the tiny 0.00001 gives
    // none.
    EXPECT_EQ(stepDecimals(60), 1);
    EXPECT_EQ(stepDecimals(0.5), 1);
    EXPECT_EQ(stepDecimals(0.25), 2);
    EXPECT_EQ(stepDecimals(0.00001), 0);
    // The sum is rounded to the decimals of the step and held to the range: 2.25 + 1 = 3.25
    // becomes 3.3 with one decimal, 0.1 + 0.25 stays 0.35 with two, and 99.5 + 1 = 100.5 stops at
    // 100.
    EXPECT_DOUBLE_EQ(step(2.25, 1, 0, 100, 1), 3.3);
    EXPECT_DOUBLE_EQ(step(0.1, 0.25, 0, 100, 0.25), 0.35);
    EXPECT_DOUBLE_EQ(step(99.5, 1, 0, 100, 1), 100);

    // At most three decimals are shown and trailing zeros are dropped, so 1.0004 reads as 1. In
    // whole-number mode a half rounds away from zero: -2.5 gives -3.
    EXPECT_EQ(format(2.5, false), QStringLiteral("2.5"));
    EXPECT_EQ(format(3.0, false), QStringLiteral("3"));
    EXPECT_EQ(format(0.1234, false), QStringLiteral("0.123"));
    EXPECT_EQ(format(1.0004, false), QStringLiteral("1"));
    EXPECT_EQ(format(7, true), QStringLiteral("7"));
    EXPECT_EQ(format(-2.5, true), QStringLiteral("-3"));

    // Each text is committed over a current value of 42 in the range 0 to 100. Text that is no
    // number applies nothing and shows 42 again. A sign is honoured here and not filtered out as
    // in sanitize, so -5 is clamped to 0 and does not turn into 5.
    const struct {
        const char *typed;
        std::optional<double> applied;
        const char *shown;
    } commits[] = {{"", std::nullopt, "42"}, {".", std::nullopt, "42"}, {"-5", 0, "0"}, {"150", 100, "100"}, {" 7.5 ", 7.5, "7.5"}};
    for (const auto &c : commits) {
        const auto r = commit(QString::fromLatin1(c.typed), 42, 0, 100, false);
        EXPECT_EQ(r.applied, c.applied) << c.typed;
        EXPECT_EQ(r.text, QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(NumberInputFieldTest, TypingOutOfRangeWarnsAndReturnClamps)
{
    ReduceMotion reduce;
    Window w;
    auto *field = new NumberInputField();
    field->setRange(0, 100);
    field->setValue(42);
    w.layout->addWidget(field);
    ASSERT_TRUE(w.open());
    // The window's initial focus does not land in the editor.
    EXPECT_FALSE(field->isFocused());

    std::vector<double> applied;
    QObject::connect(field, &NumberInputField::valueApplied, [&](double v) { applied.push_back(v); });
    QTest::mouseClick(field->editor(), Qt::LeftButton);
    ASSERT_TRUE(field->isFocused());
    // Selecting everything first makes the typed digits replace the 42 instead of joining it.
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), QStringLiteral("150"));
    // 150 stays in the editor while it is being typed; the field only warns, and clamping waits
    // for Return. The warning colour takes the place of the focus ring, and only the button
    // leading back into the range stays enabled.
    EXPECT_TRUE(field->isTypingOutOfRange());
    EXPECT_EQ(field->borderColor(), Palette::warning());
    EXPECT_DOUBLE_EQ(field->borderWidth(), 1);
    EXPECT_FALSE(field->showsFocusRing());
    EXPECT_FALSE(field->plusButton()->isStepEnabled());
    EXPECT_TRUE(field->minusButton()->isStepEnabled());

    QTest::keyClick(field->editor(), Qt::Key_Return);
    ASSERT_FALSE(applied.empty());
    EXPECT_DOUBLE_EQ(applied.front(), 100);
    EXPECT_DOUBLE_EQ(field->value(), 100);
    EXPECT_EQ(field->text(), QStringLiteral("100"));
    EXPECT_FALSE(field->isFocused());

    // Pasting is sanitised; a lone point restores the value.
    QTest::mouseClick(field->editor(), Qt::LeftButton);
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), QStringLiteral("-12.5"));
    EXPECT_EQ(field->text(), QStringLiteral("12.5"));
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), QStringLiteral("."));
    // Emptied just before Return, so that the check below sees only what Return itself applies.
    applied.clear();
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(field->text(), QStringLiteral("100"));

    // An outside change shows only while not editing.
    field->setValue(7);
    // Return has already ended the editing, so the new value reaches the text at once.
    EXPECT_EQ(field->text(), QStringLiteral("7"));
}

TEST(NumberInputFieldTest, TheUnitNeverRunsUnderThePlusButton)
{
    // A wide range and a long unit in fields from roomy to narrow.
    for (const double width : {260.0, 150.0, 110.0, 90.0}) {
        SCOPED_TRACE(width);
        NumberInputField field;
        field.setRange(0, 99999.99);
        field.setSuffix(QStringLiteral("seconds"));
        field.setControlWidth(width);
        field.setValue(12345.5);
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
        const QLabel *unit = nullptr;
        // The unit is taken to be the visible label among the field's children; hidden ones are
        // passed over.
        for (const QLabel *label : field.findChildren<QLabel *>())
            if (label->isVisible())
                unit = label;
        ASSERT_NE(unit, nullptr);
        // These three checks fix the order from left to right: minus button, editor, unit, plus
        // button.
        EXPECT_LE(unit->geometry().right(), field.plusButton()->geometry().left());
        EXPECT_GE(unit->geometry().left(), field.editor()->geometry().right());
        EXPECT_GE(field.editor()->geometry().left(), field.minusButton()->geometry().right());
        // The full unit is required only at the widest setting; the narrower fields are checked
        // for placement alone.
        if (width >= 260) {
            EXPECT_EQ(unit->text(), QStringLiteral("seconds"));
        }
    }
}

TEST(NumberInputFieldTest, StepButtonsStepAtOnceAndRepeatWhileHeld)
{
    EXPECT_EQ(RepeatStepButton::kInitialDelayMs, 380);
    EXPECT_EQ(RepeatStepButton::kRepeatIntervalMs, 70);
    Window w;
    auto *field = new NumberInputField();
    field->setRange(0, 1000);
    field->setValue(0);
    w.layout->addWidget(field);
    ASSERT_TRUE(w.open());
    EXPECT_FALSE(field->minusButton()->isStepEnabled()); // at the lower bound

    std::vector<double> applied;
    QObject::connect(field, &NumberInputField::valueApplied, [&](double v) { applied.push_back(v); });
    // The first step happens within the press itself, so exactly one value is there before any
    // timer has run.
    QTest::mousePress(field->plusButton(), Qt::LeftButton);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_DOUBLE_EQ(applied[0], 1);
    EXPECT_TRUE(field->plusButton()->isRepeating());
    // By the two constants the third value is due about 380 + 70 = 450 ms after the press. The 20
    // seconds are only an upper limit for a slow machine, as the wait ends once the condition
    // holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return applied.size() >= 3; }, 20000));
    QTest::mouseRelease(field->plusButton(), Qt::LeftButton);
    EXPECT_FALSE(field->plusButton()->isRepeating());
    const size_t afterRelease = applied.size();
    // Longer than one repeat interval of 70 ms, so a timer still running after the release would
    // add a value.
    QTest::qWait(100);
    EXPECT_EQ(applied.size(), afterRelease);
    EXPECT_EQ(field->text(), NumberInputLogic::format(applied.back(), false));
}

TEST(InlineRenameMetricsTest, PreferredWidth)
{
    using InlineRenameMetrics::preferredWidth;
    // The larger of the first two widths gets 14 added: max(30, 60) + 14 = 74 and 150 + 14 = 164.
    // The flag adds 19 more, giving 183. The last argument caps the result, so 300 + 14 stops at
    // 200, while a floor of 100 outranks a cap of 50. With no text and a floor of 10 the width is
    // still 24.
    EXPECT_DOUBLE_EQ(preferredWidth(0, 60, false, std::nullopt, 1e9, 200), 74);
    EXPECT_DOUBLE_EQ(preferredWidth(30, 60, false, std::nullopt, 1e9, 200), 74);
    EXPECT_DOUBLE_EQ(preferredWidth(150, 60, false, std::nullopt, 1e9, 200), 164);
    EXPECT_DOUBLE_EQ(preferredWidth(150, 60, true, std::nullopt, 1e9, 200), 183);
    EXPECT_DOUBLE_EQ(preferredWidth(300, 60, false, std::nullopt, 1e9, 200), 200);
    EXPECT_DOUBLE_EQ(preferredWidth(0, 0, false, 10.0, 1e9, 200), 24);
    EXPECT_DOUBLE_EQ(preferredWidth(0, 60, false, 100.0, 1e9, 50), 100); // never below the floor
}

namespace {

// Stands in for the field's parent and records what the field reports. The window is the first
// member and so is destroyed last, taking the field with it, since the layout made the field its
// child.
struct RenameHarness {
    Window w;
    InlineRenameField *field = new InlineRenameField();
    std::vector<QString> commits;
    int cancels = 0;
    int begins = 0;
    std::vector<QString> texts;

    RenameHarness()
    {
        w.layout->addWidget(field);
        field->setName(QStringLiteral("Intro"));
        // A parent that starts editing on begin and stops on commit or cancel.
        QObject::connect(field, &InlineRenameField::beginEdit, [this] {
            ++begins;
            field->setEditing(true);
        });
        QObject::connect(field, &InlineRenameField::committed, [this](const QString &t) {
            // Recorded before editing is switched off, so if ending the edit set off a second
            // commit, it would show up as another entry.
            commits.push_back(t);
            field->setEditing(false);
        });
        QObject::connect(field, &InlineRenameField::cancelled, [this] {
            ++cancels;
            field->setEditing(false);
        });
        QObject::connect(field, &InlineRenameField::textEdited, [this](const QString &t) { texts.push_back(t); });
    }
    // Clicks near the left edge, halfway down the 24 pixels that the field's size hint asks for.
    void clickField() { QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 12)); }
    // The field outlives the lists its signals fill: it is let go of first.
    ~RenameHarness() { QObject::disconnect(field, nullptr, nullptr, nullptr); }
};

} // namespace

TEST(InlineRenameFieldTest, ClickSelectsAllAndEscCancelsOnly)
{
    RenameHarness h;
    ASSERT_TRUE(h.w.open());
    h.clickField();
    EXPECT_EQ(h.begins, 1);
    ASSERT_TRUE(h.field->isFocused());
    // The whole name is selected when editing begins, so the keys typed next replace it.
    EXPECT_EQ(h.field->textField()->selectedText(), QStringLiteral("Intro"));
    QTest::keyClicks(h.field->textField(), QStringLiteral("Opening"));
    EXPECT_EQ(h.texts.back(), QStringLiteral("Opening"));
    QTest::keyClick(h.field->textField(), Qt::Key_Escape);
    EXPECT_EQ(h.cancels, 1);
    // Esc takes the focus away too, yet that loss must not commit as a click elsewhere does.
    EXPECT_TRUE(h.commits.empty());
    EXPECT_FALSE(h.field->isFocused());
    EXPECT_EQ(h.field->latestText(), QStringLiteral("Intro")); // the parent's name again
}

TEST(InlineRenameFieldTest, ClickElsewhereCommitsExactlyOnce)
{
    RenameHarness h;
    ASSERT_TRUE(h.w.open());
    h.clickField();
    h.field->textField()->selectAll();
    QTest::keyClicks(h.field->textField(), QStringLiteral("Scene 2"));
    QTest::mouseClick(h.w.elsewhere, Qt::LeftButton);
    // Lets queued events run before counting, so that a second commit arriving late would be
    // caught.
    QApplication::processEvents();
    ASSERT_EQ(h.commits.size(), 1u);
    EXPECT_EQ(h.commits[0], QStringLiteral("Scene 2"));
    EXPECT_EQ(h.cancels, 0);
}

TEST(InlineRenameFieldTest, ReturnCommitsOnceClearKeepsEditingAndParentEndSuppresses)
{
    RenameHarness h;
    ASSERT_TRUE(h.w.open());
    h.clickField();
    QTest::keyClick(h.field->textField(), Qt::Key_Return); // unchanged name commits again
    ASSERT_EQ(h.commits.size(), 1u);
    EXPECT_EQ(h.commits[0], QStringLiteral("Intro"));

    h.clickField();
    ASSERT_TRUE(h.field->isFocused());
    EXPECT_TRUE(h.field->clearButtonVisible());
    // Clearing is reported as an edit to empty text and not as a commit: the focus stays, the
    // count stays at 1, and the placeholder replaces the clear button.
    QTest::mouseClick(h.field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(h.texts.back(), QString());
    EXPECT_TRUE(h.field->isFocused());
    EXPECT_FALSE(h.field->clearButtonVisible());
    EXPECT_TRUE(h.field->placeholderVisible());
    EXPECT_EQ(h.commits.size(), 1u);
    QApplication::processEvents();

    // The parent leaves editing while the field is focused: no commit.
    h.field->setEditing(false);
    EXPECT_FALSE(h.field->isFocused());
    // The cleared text is dropped: the count is still the one from Return, and the name given by
    // the parent comes back.
    EXPECT_EQ(h.commits.size(), 1u);
    EXPECT_EQ(h.field->latestText(), QStringLiteral("Intro"));
}

// Under the application's watcher that ends an edit on a click outside the
// field (as main() starts it), the clear button beside the editor is part of
// the field: the edit goes on, empty, and what is typed next is the new name.
TEST(InlineRenameFieldTest, TheClearButtonKeepsTheRenameGoingUnderTheFocusMonitor)
{
    FocusDismissMonitor::shared().start();
    RenameHarness h;
    h.field->setName(QStringLiteral("Alpha"));
    ASSERT_TRUE(h.w.open());
    h.clickField();
    ASSERT_TRUE(h.field->isFocused());
    ASSERT_TRUE(h.field->clearButtonVisible());
    // Both rectangles are mapped into the field's coordinates so that they can be compared. The
    // editor's is grown by 2 pixels on each side, so the button's centre must lie clearly outside
    // it; otherwise the click would not test a spot beside the editor.
    const QRect editor(h.field->textField()->mapTo(h.field, QPoint()), h.field->textField()->size());
    const QRect clear(h.field->clearButton()->mapTo(h.field, QPoint()), h.field->clearButton()->size());
    ASSERT_FALSE(editor.adjusted(-2, -2, 2, 2).contains(clear.center())) << "the button lies beside the editor";

    QTest::mouseClick(h.field->clearButton(), Qt::LeftButton);
    QApplication::processEvents();
    // The message is evaluated only when the expectation fails, which is when the list has an
    // entry for front() to return.
    EXPECT_TRUE(h.commits.empty()) << h.commits.front().toStdString();
    EXPECT_TRUE(h.field->isFocused());
    EXPECT_TRUE(h.field->textField()->hasFocus());
    EXPECT_EQ(h.field->textField()->text(), QString());
    QTest::keyClicks(h.field->textField(), QStringLiteral("Beta"));
    QTest::keyClick(h.field->textField(), Qt::Key_Return);
    ASSERT_EQ(h.commits.size(), 1u);
    EXPECT_EQ(h.commits[0], QStringLiteral("Beta"));

    // A click outside the field still ends the next edit (one after a
    // Return), committing it once.
    h.clickField();
    QApplication::processEvents();
    ASSERT_TRUE(h.field->isFocused()) << "editing " << h.field->isEditing() << " focus " << h.field->textField()->hasFocus();
    ASSERT_TRUE(h.field->textField()->hasFocus());
    QTest::keyClicks(h.field->textField(), QStringLiteral("Gamma"));
    // The monitor and the loss of focus can both end this edit, so the total of 2 shows that they
    // produce one commit between them.
    QTest::mouseClick(h.w.elsewhere, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(h.commits.size(), 2u) << "focused " << h.field->isFocused() << " editor focus "
                                    << h.field->textField()->hasFocus() << " elsewhere " << h.w.elsewhere->hasFocus()
                                    << " latest " << h.field->latestText().toStdString();
    EXPECT_EQ(h.commits[1], QStringLiteral("Gamma"));
}

TEST(InlineRenameFieldTest, FocusRequestsByTokenAndStartText)
{
    RenameHarness h;
    ASSERT_TRUE(h.w.open());
    // Set before editing begins, so the edit opens with this text in place of the name Intro.
    h.field->setEditingStartText(QStringLiteral("Segment 3"));
    h.field->setEditing(true);
    EXPECT_EQ(h.field->latestText(), QStringLiteral("Segment 3"));
    const auto request = InlineRenameFocusRequest::make();
    h.field->setFocusRequest(request);
    // The focus is checked only after pending events have run, so the request need not take effect
    // within the setter.
    QApplication::processEvents();
    ASSERT_TRUE(h.field->isFocused());
    EXPECT_EQ(h.field->textField()->selectedText(), QStringLiteral("Segment 3"));
    // Removes the selection that the first request made; if the same token were acted on again,
    // the text would be selected once more.
    h.field->textField()->deselect();
    h.field->setFocusRequest(request); // the same token does nothing
    QApplication::processEvents();
    EXPECT_TRUE(h.field->textField()->selectedText().isEmpty());

    // Removing the view while the parent edits hands over the typed text once.
    QTest::keyClicks(h.field->textField(), QStringLiteral("!"));
    h.field->hide();
    QApplication::processEvents();
    ASSERT_EQ(h.commits.size(), 1u);
    // Compared with the last reported edit and not with a fixed string, so the test does not
    // depend on where the caret stood when the mark was typed.
    EXPECT_EQ(h.commits[0], h.texts.back());
}

TEST(InlineRenameFieldTest, AppearanceRules)
{
    // The colours are read straight after each change, with no waiting, so motion is reduced for
    // the whole test.
    ReduceMotion reduce;
    RenameHarness h;
    h.field->setIdleColor(Palette::textSecondary());
    EXPECT_EQ(h.field->currentTextColor(), Palette::textSecondary());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(h.field, &enter);
    EXPECT_EQ(h.field->currentTextColor(), Palette::active());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(h.field, &leave);
    EXPECT_EQ(h.field->currentTextColor(), Palette::textSecondary());
    // The pointer has left by now, so the active colour here comes from editing alone.
    h.field->setEditing(true);
    EXPECT_EQ(h.field->currentTextColor(), Palette::active());
    EXPECT_EQ(h.field->sizeHint().height(), 24);
}
