#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// Draws a ring around a widget outside its bounds, as the keyboard focus ring
// and the field halo of the design system do: a transparent widget laid over
// the target, grown by `outset` on every side, that never takes clicks and
// follows the target's geometry and visibility. The target tells it how far
// the ring is shown (0 hides it).
//
// The overlay lives in the nearest ancestor of the target that has room for
// the whole ring, so that a row no taller than its buttons, or a card with
// no margin round a field, does not cut the ring off. It never leaves the
// window, nor the viewport of a scroll area the target is in: a control
// scrolled partly out of sight is cut at the viewport's edge with its ring.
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
    // The ring's rectangle in the window, and the part of it that is shown
    // (what every widget the overlay sits in leaves of it).
    QRect ringInWindow() const;
    QRect shownRingInWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    // The widget to live in: see the class comment.
    QWidget *host() const;
    void watchAncestors();

    QPointer<QWidget> m_target;
    int m_outset;
    Painter m_paint;
    double m_opacity = 0;
    QList<QPointer<QWidget>> m_watched;
};
