/*
 * Applies text from outside and turns Return or Enter into a signal followed by loss of focus.
 */
#include "DesignSystem/Components/FieldLineEdit.h"

#include <QKeyEvent>

FieldLineEdit::FieldLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
}

void FieldLineEdit::setExternalText(const QString &value)
{
    // An equal text is left alone, since setText would drop the selection and the undo history.
    if (text() == value)
        return;
    setText(value);
    if (hasFocus())
        setCursorPosition(int(value.size()));
}

void FieldLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT submitted();
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
