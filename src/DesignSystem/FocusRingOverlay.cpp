#include "DesignSystem/FocusRingOverlay.h"

#include <QEvent>
#include <QPainter>

FocusRingOverlay::FocusRingOverlay(QWidget *target, int outset, Painter paint)
    : QWidget(target ? target->parentWidget() : nullptr), m_target(target), m_outset(outset),
      m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    if (target)
        target->installEventFilter(this);
}

void FocusRingOverlay::setOpacity(double opacity)
{
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    sync();
    update();
}

void FocusRingOverlay::sync()
{
    if (!m_target || !parentWidget() || m_target->parentWidget() != parentWidget()) {
        // The target moved to another parent: follow it.
        if (m_target && m_target->parentWidget() && m_target->parentWidget() != parentWidget())
            setParent(m_target->parentWidget());
        if (!m_target || !parentWidget()) {
            hide();
            return;
        }
    }
    setGeometry(m_target->geometry().adjusted(-m_outset, -m_outset, m_outset, m_outset));
    const bool visible = m_opacity > 0.001 && m_target->isVisible();
    if (visible) {
        show();
        raise();
    } else {
        hide();
    }
}

bool FocusRingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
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
    const QRectF targetRect(m_outset, m_outset, m_target->width(), m_target->height());
    m_paint(p, targetRect, m_opacity);
}
