/*
 * Filters each user edit through the sanitizer and refuses focus the user did not ask for. A
 * click, Tab or requestFocus sets m_allowsUserFocus, which then stays set, so later focus of any
 * kind, such as a window becoming active again, is accepted.
 */
#include "DesignSystem/Components/NumericLineEdit.h"

#include <QFocusEvent>
#include <QTimer>

NumericLineEdit::NumericLineEdit(QWidget *parent) : FieldLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &typed) {
        QString clean = m_sanitize ? m_sanitize(typed) : typed;
        if (clean != typed) {
            // Read the caret first, because setText moves it to the end. setText does not emit
            // textEdited, so this handler is not re-entered.
            const int caret = cursorPosition();
            setText(clean);
            setCursorPosition(std::min(int(clean.size()), caret));
        }
        Q_EMIT sanitizedTextEdited(clean);
    });
}

void NumericLineEdit::requestFocus()
{
    // Set before setFocus, or focusInEvent would refuse the "other" reason.
    m_allowsUserFocus = true;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void NumericLineEdit::mousePressEvent(QMouseEvent *event)
{
    m_allowsUserFocus = true;
    FieldLineEdit::mousePressEvent(event);
}

void NumericLineEdit::focusInEvent(QFocusEvent *event)
{
    const auto reason = event->reason();
    const bool fromKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    if (!m_allowsUserFocus && !fromKeyboard && reason != Qt::MouseFocusReason) {
        // Initial focus of an opening window: hand it back at once.
        m_refusing = true;
        // Focus is dropped on the next event loop pass, after this event has finished. Until then
        // m_refusing silences focusOutEvent, so listeners get no "false" without an earlier
        // "true".
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                clearFocus();
            m_refusing = false;
        });
        FieldLineEdit::focusInEvent(event);
        return;
    }
    if (fromKeyboard || reason == Qt::MouseFocusReason)
        m_allowsUserFocus = true;
    FieldLineEdit::focusInEvent(event);
    Q_EMIT editingFocusChanged(true);
}

void NumericLineEdit::focusOutEvent(QFocusEvent *event)
{
    FieldLineEdit::focusOutEvent(event);
    if (m_refusing)
        return;
    Q_EMIT editingFocusChanged(false);
}
