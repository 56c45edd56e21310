#pragma once

#include <QLineEdit>

class InlineRenameField;

// The editor of InlineRenameField: borderless, transparent; it routes its
// keys, clicks and focus changes to the field, which decides what they mean.
class RenameLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit RenameLineEdit(InlineRenameField *owner);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    InlineRenameField *m_owner;
};
