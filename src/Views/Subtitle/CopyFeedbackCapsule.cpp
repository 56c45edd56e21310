/*
 * Draws a brief message as a rounded capsule floating over an anchor widget. The capsule is a
 * child of the anchor's window, so place() maps the anchor's position into that window's
 * coordinates. present() and dismiss() set m_presented and animate m_presence, whose value drives
 * the paint opacity and, at 0 with m_presented false, the hiding. An event filter on the anchor
 * follows its moves and its hiding.
 */
#include "Views/Subtitle/CopyFeedbackCapsule.h"

#include "DesignSystem/Motion.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

CopyFeedbackCapsule::CopyFeedbackCapsule(QWidget *anchor) : QWidget(anchor ? anchor->window() : nullptr), m_anchor(anchor)
{
    setObjectName(QStringLiteral("copyFeedbackCapsule"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFont(Typography::caption());
    hide();
    // Testing m_presented keeps a fade-in that starts at 0 from hiding the capsule just shown.
    connect(&m_presence, &MotionAnimator::valueChanged, this, [this](double value) {
        if (value <= 0 && !m_presented)
            hide();
        update();
    });
    if (anchor) {
        anchor->installEventFilter(this);
        connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
    }
}

void CopyFeedbackCapsule::present(const QString &message)
{
    if (!m_anchor)
        return;
    m_message = message;
    m_presented = true;
    // The anchor may have moved to another window since the last message.
    if (parentWidget() != m_anchor->window())
        setParent(m_anchor->window());
    resize(sizeHint());
    place();
    // setParent hides a widget, so show() has to come after the change of window.
    show();
    raise();
    update();
    m_presence.animateTo(1, Motion::overlayIn());
}

void CopyFeedbackCapsule::dismiss()
{
    if (!m_presented)
        return;
    m_presented = false;
    m_presence.animateTo(0, Motion::overlayOut());
    // Covers a value that is already 0, where no further change would hide the capsule.
    if (m_presence.value() <= 0)
        hide();
}

QSize CopyFeedbackCapsule::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_message) + 2 * kHorizontalPadding + 2, fm.height() + 2 * kVerticalPadding};
}

void CopyFeedbackCapsule::place()
{
    if (!m_anchor || !parentWidget())
        return;
    const QPoint anchorTop = m_anchor->mapTo(parentWidget(), QPoint(0, 0));
    // In a window 400 wide, a capsule of 82 over an anchor of 40 at x 360 gets 339, which the
    // clamp lowers to 318.
    int x = anchorTop.x() + (m_anchor->width() - width()) / 2;
    // Kept inside the window when the anchor sits near an edge.
    x = std::clamp(x, 0, std::max(0, parentWidget()->width() - width()));
    move(x, anchorTop.y() + kTopOffset);
}

bool CopyFeedbackCapsule::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor && isVisible()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: place(); break;
        // The jump skips the fade, so the next present() starts again from 0.
        case QEvent::Hide:
            m_presented = false;
            m_presence.jumpTo(0);
            hide();
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CopyFeedbackCapsule::paintEvent(QPaintEvent *)
{
    const double opacity = m_presence.value();
    if (opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    // The half-pixel inset keeps the 1-pixel outline whole inside the widget.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(body, body.height() / 2, body.height() / 2);
    // A near-opaque card surface stands in for the blurred material.
    p.fillPath(capsule, Palette::withOpacity(Palette::surfaceCard(), 0.96));
    p.setPen(QPen(Palette::separator(), 1));
    p.drawPath(capsule);
    p.setPen(Palette::textPrimary());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_message);
}
