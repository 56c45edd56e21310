/*
 * Tests a widget against the Qt text controls one class at a time, and the first cast that
 * succeeds settles the answer. The focus query passes the application's focus widget through the
 * same test.
 */
#include "Desktop/TextInputFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace TextInputFocus {

bool isEditable(const QWidget *widget)
{
    // QApplication::focusWidget() returns null when no widget here has the focus, which counts as
    // not typing.
    if (!widget)
        return false;
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    // A key sequence recorder wants every key; its inner line may hold the focus.
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        // The walk starts at the widget itself and ends before its window.
        if (qobject_cast<const QKeySequenceEdit *>(w))
            return true;
    }
    return false;
}

bool isTextInputFocused()
{
    return isEditable(QApplication::focusWidget());
}

} // namespace TextInputFocus
