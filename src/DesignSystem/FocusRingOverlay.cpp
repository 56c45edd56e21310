/*
 * Keeps a ring widget around a target while the widgets about it move, resize or change parents.
 * watchAncestors puts an event filter on the target and its ancestors up to the window, and the
 * filter calls sync. sync asks host for the widget to live in, places the ring there and shows or
 * hides it by opacity and the target's visibility. setOpacity also goes through sync, and
 * paintEvent leaves the drawing to the function given at construction.
 */
#include "DesignSystem/FocusRingOverlay.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

namespace {

// Window coordinates are the common ground on which rectangles of different widgets can be
// compared.
QRect inWindow(const QWidget *widget, const QRect &rect)
{
    return rect.translated(widget->mapTo(widget->window(), QPoint()));
}

// The viewport of a scroll area: the widgets inside scroll under its edges.
bool isViewport(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

} // namespace

FocusRingOverlay::FocusRingOverlay(QWidget *target, int outset, Painter paint)
    : QWidget(target ? target->parentWidget() : nullptr), m_target(target), m_outset(outset),
      m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    watchAncestors();
    // Away from the target's parent, nothing else would remove the ring with the target.
    if (target)
        connect(target, &QObject::destroyed, this, [this] {
            // deleteLater waits for the event loop, so the ring is hidden at once.
            hide();
            deleteLater();
        });
}

void FocusRingOverlay::watchAncestors()
{
    // The old chain is released first, so that widgets the target has left stop reporting to the
    // ring. Some may already be destroyed, which the QPointer shows as null.
    for (const QPointer<QWidget> &watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    // The target and every widget up to the window: a move of any of them
    // moves the ring.
    for (QWidget *w = m_target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

QWidget *FocusRingOverlay::host() const
{
    QWidget *parent = m_target ? m_target->parentWidget() : nullptr;
    if (!parent || m_target->isWindow())
        return nullptr;
    const QRect ring = inWindow(m_target, m_target->rect().adjusted(-m_outset, -m_outset, m_outset, m_outset));
    for (QWidget *w = parent;; w = w->parentWidget()) {
        // Climbs until the whole ring fits, or stops at a window, a viewport or a widget with no
        // parent, where it may be cut. For a target 28 px high filling a row of the same height,
        // an outset of 4 gives a ring 36 px high from y = -4, so the search goes on past the row.
        if (inWindow(w, w->rect()).contains(ring) || w->isWindow() || isViewport(w) || !w->parentWidget())
            return w;
    }
}

void FocusRingOverlay::sync()
{
    QWidget *room = host();
    // host also gives null when the target is gone, so past this point m_target can be used.
    if (!room) {
        hide();
        return;
    }
    if (parentWidget() != room) {
        // setParent hides the widget, even if it was visible; the show() below brings it back.
        setParent(room);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QRect target(m_target->mapTo(room, QPoint()), m_target->size());
    setGeometry(target.adjusted(-m_outset, -m_outset, m_outset, m_outset));
    const bool visible = m_opacity > 0.001 && m_target->isVisible();
    if (visible) {
        show();
        raise();
    } else {
        hide();
    }
}

void FocusRingOverlay::setOpacity(double opacity)
{
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    sync();
    // A step from 0.3 to 0.6 changes neither geometry nor visibility, so sync alone would not
    // cause a repaint.
    update();
}

QRect FocusRingOverlay::ringInWindow() const
{
    return parentWidget() ? inWindow(this, rect()) : QRect();
}

QRect FocusRingOverlay::shownRingInWindow() const
{
    QRect shown = ringInWindow();
    // Each ancestor up to the window clips the ring in turn; the walk ends early once nothing is
    // left.
    for (const QWidget *w = parentWidget(); w && !shown.isEmpty(); w = w->isWindow() ? nullptr : w->parentWidget())
        shown &= inWindow(w, w->rect());
    return shown;
}

bool FocusRingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (m_watched.contains(qobject_cast<QWidget *>(watched))) {
        switch (event->type()) {
        case QEvent::ParentChange:
            // The target, or a widget it sits in, moved to another parent.
            watchAncestors();
            sync();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        // A new stacking order can leave the ring beneath a sibling; sync raises it again.
        case QEvent::ZOrderChange:
            // Only what shows the ring needs following while it is hidden.
            if (m_opacity > 0.001 || watched == m_target)
                sync();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRingOverlay::paintEvent(QPaintEvent *)
{
    if (!m_target || m_opacity <= 0.001)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The overlay is larger than the target by m_outset on each side, so the target begins at
    // (m_outset, m_outset) here.
    const QRectF targetRect(m_outset, m_outset, m_target->width(), m_target->height());
    m_paint(p, targetRect, m_opacity);
}
