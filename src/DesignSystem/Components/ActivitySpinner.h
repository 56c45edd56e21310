#pragma once

#include <QWidget>

class SpinnerAnimation;

// A small indeterminate progress indicator: eight spokes whose brightness
// turns round, drawn in the secondary text colour. It animates only while on
// screen: a hidden spinner runs no timer.
class ActivitySpinner : public QWidget
{
    Q_OBJECT

public:
    explicit ActivitySpinner(int side = 16, QWidget *parent = nullptr);

    bool isSpinning() const;

    QSize sizeHint() const override { return QSize(m_side, m_side); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_side;
    SpinnerAnimation *m_animation;
};
