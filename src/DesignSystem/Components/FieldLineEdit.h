#pragma once

#include <QLineEdit>

// The borderless line editor inside a field of the design system. A text set
// from outside leaves the caret at its end while the user edits; Return (or
// Enter) reports `submitted` and ends editing. Each editor reports the start
// and end of editing with `editingFocusChanged` by its own focus rules.
class FieldLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit FieldLineEdit(QWidget *parent = nullptr);

    void setExternalText(const QString &text);

Q_SIGNALS:
    void submitted();
    void editingFocusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
