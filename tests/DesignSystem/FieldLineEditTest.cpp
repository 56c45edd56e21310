/*
 * Puts the two concrete editors through one scenario by way of the FieldLineEdit pointer: text set
 * from outside, a click to focus, Esc, then Enter. The table holds the one expected difference,
 * whether Esc gives up the focus. Both spies are attached before the window is shown, so focus
 * changes are judged by the last signal and not by a count.
 */
#include "DesignSystem/Components/FieldLineEdit.h"

#include "DesignSystem/Components/NumericLineEdit.h"
#include "DesignSystem/Components/SingleLineTextField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// Both editors of the fields: what they share, and how Esc differs.
TEST(FieldLineEditTest, ExternalTextReturnAndEscape)
{
    struct Case {
        const char *name;
        std::function<FieldLineEdit *(QWidget *)> make;
        bool escapeEndsEditing;
    };
    const Case cases[] = {
        {"single line", [](QWidget *p) { return new SingleLineTextField(p); }, true},
        {"numeric", [](QWidget *p) { return new NumericLineEdit(p); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        FieldLineEdit *edit = c.make(&window);
        layout->addWidget(edit);
        QSignalSpy submitted(edit, &FieldLineEdit::submitted);
        QSignalSpy editing(edit, &FieldLineEdit::editingFocusChanged);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        edit->setExternalText(QStringLiteral("12"));
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
        ASSERT_TRUE(edit->hasFocus());
        ASSERT_FALSE(editing.isEmpty());
        EXPECT_TRUE(editing.last().at(0).toBool());
        // Moves the caret away from the end, so that the 3 checked below can come only from the
        // second setExternalText.
        edit->setCursorPosition(0);
        // While editing, a text from outside leaves the caret at its end.
        edit->setExternalText(QStringLiteral("345"));
        EXPECT_EQ(edit->text(), QStringLiteral("345"));
        EXPECT_EQ(edit->cursorPosition(), 3);

        QTest::keyClick(edit, Qt::Key_Escape);
        // Esc neither submits nor changes the text in either editor.
        EXPECT_EQ(edit->hasFocus(), !c.escapeEndsEditing);
        EXPECT_EQ(submitted.count(), 0);
        EXPECT_EQ(edit->text(), QStringLiteral("345"));

        // The single line editor has just lost the focus and needs it back; the numeric one still
        // has it. Enter must reach a focused editor in both cases.
        edit->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Enter);
        EXPECT_EQ(submitted.count(), 1);
        EXPECT_FALSE(edit->hasFocus());
        ASSERT_FALSE(editing.isEmpty());
        EXPECT_FALSE(editing.last().at(0).toBool());
    }
}

} // namespace
