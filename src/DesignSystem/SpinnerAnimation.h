#pragma once

#include <QObject>
#include <QTimer>

class QColor;
class QPainter;
class QPointF;
class QWidget;

// The turning eight-spoke spinner drawn by the activity spinner and by a
// loading button. Its timer runs only while the spinner is wanted and its
// owner is on screen: a spinner that nobody can see wakes nobody, so an idle
// window costs nothing. The owner repaints on every step and draws the
// spinner through `paint`.
class SpinnerAnimation : public QObject
{
    Q_OBJECT

public:
    explicit SpinnerAnimation(QWidget *owner);

    // Whether the owner shows the spinner now (it may still be off screen).
    void setWanted(bool wanted);
    // Whether the timer runs: wanted and on screen.
    bool isTurning() const { return m_timer.isActive(); }

    // Draws the spokes centred on `centre` in a square of `side` points.
    void paint(QPainter &painter, const QPointF &centre, double side, const QColor &tint) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();

    QWidget *m_owner;
    QTimer m_timer;
    int m_phase = 0;
    bool m_wanted = false;
};
