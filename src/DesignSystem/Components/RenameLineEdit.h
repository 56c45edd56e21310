#pragma once

#include <QLineEdit>

#include <functional>

// The editor of InlineRenameField: borderless, transparent; it routes its
// keys, clicks and focus changes to the field, which decides what they mean.
class RenameLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    // What the owning field does with the editor's events.
    struct Handlers {
        std::function<void()> returnPressed;
        std::function<void()> escapePressed;
        // A click that does not place the caret (the field starts or ends a session).
        std::function<void()> mouseDown;
        std::function<void(Qt::FocusReason)> focusIn;
        std::function<void()> focusOut;
        // Whether a click on the focused editor places the caret (a session the user began).
        std::function<bool()> clickPlacesCaret;
    };

    RenameLineEdit(QWidget *owner, Handlers handlers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Handlers m_handlers;
};
