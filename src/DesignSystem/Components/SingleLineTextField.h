#pragma once

#include "DesignSystem/Components/FieldLineEdit.h"

// The single-line editor inside AppTextField: borderless and transparent,
// palette colours, Return submits and ends editing, Esc ends editing without
// submitting (the typed text stays). Reports the start and end of editing.
class SingleLineTextField : public FieldLineEdit
{
    Q_OBJECT

public:
    explicit SingleLineTextField(QWidget *parent = nullptr);

    void setFontSize(double pixelSize);
    // Re-applies font, text and placeholder colours (appearance change).
    void applyStyle();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double m_fontSize = 13;
};
