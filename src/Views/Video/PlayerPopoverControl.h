#pragma once

#include <QWidget>

class AppButton;
class PlayerPopover;
class QHBoxLayout;

// A player control whose quiet icon button opens a pop-up under it; the next
// press, or a click outside, closes it. The pop-up is built on the first press.
class PlayerPopoverControl : public QWidget
{
    Q_OBJECT

public:
    bool isPopoverShown() const;
    void togglePopover();
    PlayerPopover *popover() const { return m_popover; }

protected:
    explicit PlayerPopoverControl(QWidget *parent = nullptr);

    // The control's row, without margins.
    QHBoxLayout *row() const { return m_row; }
    // Adds the icon button to the row; its presses toggle the pop-up. A
    // control without the button never shows a pop-up.
    AppButton *addButton();
    AppButton *button() const { return m_button; }

    // The pop-up, a child of the control; asked for once, on the first press.
    virtual PlayerPopover *buildPopover() = 0;
    // Runs every time before the pop-up is shown.
    virtual void popoverWillShow() {}

private:
    QHBoxLayout *m_row = nullptr;
    AppButton *m_button = nullptr;
    PlayerPopover *m_popover = nullptr;
};
