#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// Draws a ring around a widget outside its bounds, as the keyboard focus ring
// and the field halo of the design system do: a transparent sibling laid over
// the target, grown by `outset` on every side, that never takes clicks and
// follows the target's geometry and visibility. The target tells it how far
// the ring is shown (0 hides it).
class FocusRingOverlay : public QWidget
{
    Q_OBJECT

public:
    // `paint` draws the ring; `targetRect` is the target's rectangle in the
    // overlay's coordinates.
    using Painter = std::function<void(QPainter &painter, const QRectF &targetRect, double opacity)>;

    FocusRingOverlay(QWidget *target, int outset, Painter paint);

    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    QWidget *target() const { return m_target; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    QPointer<QWidget> m_target;
    int m_outset;
    Painter m_paint;
    double m_opacity = 0;
};
