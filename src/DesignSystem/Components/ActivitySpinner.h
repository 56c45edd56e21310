#pragma once

#include <QTimer>
#include <QWidget>

// A small indeterminate progress indicator: eight spokes whose brightness
// turns round, drawn in the secondary text colour. It animates only while on
// screen.
class ActivitySpinner : public QWidget
{
    Q_OBJECT

public:
    explicit ActivitySpinner(int side = 16, QWidget *parent = nullptr);

    bool isSpinning() const { return m_timer.isActive(); }

    QSize sizeHint() const override { return QSize(m_side, m_side); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_side;
    int m_phase = 0;
    QTimer m_timer;
};
