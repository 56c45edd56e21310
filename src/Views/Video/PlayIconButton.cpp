/*
 * Paints the whole button by hand from the symbol fade and two values that run between 0 and 1,
 * one for hover and one for focus. The event handlers only set where a value should go; each
 * change of a value schedules a repaint, and paintEvent() reads whatever stands at that moment.
 */
#include "Views/Video/PlayIconButton.h"

#include "DesignSystem/Motion.h"
#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QPainterPath>

PlayIconButton::PlayIconButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Player and timeline controls never hold keyboard focus: Space and the
    // playback keys belong to the window, not to whichever button was last used.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_fade.setSymbol(QStringLiteral("play.fill"));
    for (MotionAnimator *anim : {&m_hoverAnim, &m_focusAnim})
        connect(anim, &MotionAnimator::valueChanged, this, [this] { update(); });
}

void PlayIconButton::setSymbol(const QString &symbol)
{
    m_fade.setSymbol(symbol);
}

QSize PlayIconButton::sizeHint() const
{
    return QSize(30, 30); // 24 × 24 label plus room for the focus ring
}

void PlayIconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    m_hoverAnim.animateTo(1, Motion::button());
}

void PlayIconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    m_hoverAnim.animateTo(0, Motion::button());
}

void PlayIconButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    m_focusAnim.animateTo(1, Motion::button());
}

void PlayIconButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_focusAnim.animateTo(0, Motion::button());
}

void PlayIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    // Centres the 24-point square: at the hinted 30 × 30 it starts at (3, 3), which leaves 3
    // points on every side for the ring.
    const QRectF label(QPointF((width() - 24) / 2.0, (height() - 24) / 2.0), QSizeF(24, 24));
    const QColor colour = Palette::mix(Palette::textPrimary(), Palette::active(), m_hoverAnim.value());
    m_fade.paint(painter, label, 20, colour);
    // The ring needs a focus policy that includes Tab; under the constructor's NoFocus it stays
    // undrawn whatever the value.
    if (m_focusAnim.value() > 0 && (focusPolicy() & Qt::TabFocus)) {
        QPainterPath ring;
        // A pen 2 wide straddles its path, so growing the label by 2 puts the line between 1 and 3
        // points outside it.
        ring.addRoundedRect(label.adjusted(-3 + 1, -3 + 1, 3 - 1, 3 - 1), 8, 8);
        painter.setPen(QPen(Palette::withOpacity(Palette::active(), m_focusAnim.value()), 2));
        painter.drawPath(ring);
    }
}
