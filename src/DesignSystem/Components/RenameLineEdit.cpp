/*
 * Forwards keys, clicks and focus changes to the owner's handlers and keeps no session state
 * itself. The handlers are called unchecked, so each must be set: calling an empty std::function
 * throws.
 */
#include "DesignSystem/Components/RenameLineEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

RenameLineEdit::RenameLineEdit(QWidget *owner, Handlers handlers) : QLineEdit(owner), m_handlers(std::move(handlers))
{
    setFrame(false);
    // Neither Tab nor a plain click focuses it: the field decides.
    setFocusPolicy(Qt::NoFocus);
}

void RenameLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Escape stop here, so QLineEdit does not emit its own returnPressed signal.
        event->accept();
        m_handlers.returnPressed();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        m_handlers.escapePressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RenameLineEdit::mousePressEvent(QMouseEvent *event)
{
    if (m_handlers.clickPlacesCaret() && hasFocus()) {
        QLineEdit::mousePressEvent(event); // caret placement
        return;
    }
    event->accept();
    m_handlers.mouseDown();
}

void RenameLineEdit::focusInEvent(QFocusEvent *event)
{
    // QLineEdit updates its own focus state before the handler runs.
    QLineEdit::focusInEvent(event);
    m_handlers.focusIn(event->reason());
}

void RenameLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_handlers.focusOut();
}
