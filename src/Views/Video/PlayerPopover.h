#pragma once

#include <QFrame>

// A small pop-up panel anchored under the button that opens it; a click
// outside closes it. Holds one content widget.
class PlayerPopover : public QFrame
{
    Q_OBJECT

public:
    PlayerPopover(QWidget *content, int padding, QWidget *parent);

    // Shows the panel under `anchor` (above it when there is no room below).
    void showAt(QWidget *anchor);

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
