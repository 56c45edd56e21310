#include "Views/Video/PlayerPopover.h"

#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

PlayerPopover::PlayerPopover(QWidget *content, int padding, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
}

void PlayerPopover::showAt(QWidget *anchor)
{
    adjustSize();
    QPoint below = anchor->mapToGlobal(QPoint((anchor->width() - width()) / 2, anchor->height() + 4));
    if (QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        if (below.y() + height() > area.bottom())
            below.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
        below.setX(std::clamp(below.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(below);
    show();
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
