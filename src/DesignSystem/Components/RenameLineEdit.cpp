#include "DesignSystem/Components/RenameLineEdit.h"

#include "DesignSystem/Components/InlineRenameField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

RenameLineEdit::RenameLineEdit(InlineRenameField *owner) : QLineEdit(owner), m_owner(owner)
{
    setFrame(false);
    // Neither Tab nor a plain click focuses it: the field decides.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QLineEdit::textEdited, owner, &InlineRenameField::handleTextEdited);
}

void RenameLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        m_owner->handleReturn();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        m_owner->handleEscape();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RenameLineEdit::mousePressEvent(QMouseEvent *event)
{
    if (m_owner->m_editingSessionIsUserInitiated && hasFocus()) {
        QLineEdit::mousePressEvent(event); // caret placement
        return;
    }
    event->accept();
    m_owner->handleFieldMouseDown();
}

void RenameLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_owner->handleFocusIn(event->reason());
}

void RenameLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_owner->handleEndEditing();
}
