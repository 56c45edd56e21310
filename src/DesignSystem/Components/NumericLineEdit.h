#pragma once

#include "DesignSystem/Components/FieldLineEdit.h"

#include <functional>

// The editor of NumberInputField. It takes the focus only from a click, Tab
// or a request of its field, so a window that opens with it as the first
// focusable widget does not put the caret into it. Every edit is passed
// through `sanitize`, the caret kept no further than the end. Arrow keys do
// not step; Esc and Tab keep their usual handling.
class NumericLineEdit : public FieldLineEdit
{
    Q_OBJECT

public:
    explicit NumericLineEdit(QWidget *parent = nullptr);

    void setSanitizer(std::function<QString(const QString &)> sanitize) { m_sanitize = std::move(sanitize); }
    // Focus from the field (a tap on the value area).
    void requestFocus();

Q_SIGNALS:
    void sanitizedTextEdited(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::function<QString(const QString &)> m_sanitize;
    bool m_allowsUserFocus = false;
    bool m_refusing = false;
};
