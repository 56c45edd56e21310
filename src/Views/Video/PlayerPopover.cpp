/*
 * Wraps one widget in a frameless pop-up window that draws its own rounded card, and emits
 * closed() when it is hidden, by code or by a click outside.
 */
#include "Views/Video/PlayerPopover.h"

#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

PlayerPopover::PlayerPopover(QWidget *content, int padding, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    // Without this the square corners of the window would show around the rounded card.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
}

void PlayerPopover::showAt(QWidget *anchor)
{
    AnchoredPopup::show(this, anchor, {4, PopupPlacement::Alignment::centred});
}

void PlayerPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void PlayerPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, Palette::surfaceCard());
    painter.setPen(QPen(Palette::separator(), 1));
    painter.drawPath(path);
}
