#include "Views/Video/PlayIconButton.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QString freedesktopName(const QString &symbol)
{
    return symbol == QLatin1String("pause.fill") ? QStringLiteral("media-playback-pause-symbolic")
                                                 : QStringLiteral("media-playback-start-symbolic");
}

} // namespace

PlayIconButton::PlayIconButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void PlayIconButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

QSize PlayIconButton::sizeHint() const
{
    return QSize(30, 30); // 24 × 24 label plus room for the focus ring
}

void PlayIconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void PlayIconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void PlayIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF label(QPointF((width() - 24) / 2.0, (height() - 24) / 2.0), QSizeF(24, 24));
    const QColor colour = m_hovering ? Palette::active() : Palette::textPrimary();
    AppIcons::paint(painter, label, freedesktopName(m_symbol), 20, colour);
    if (hasFocus() && (focusPolicy() & Qt::TabFocus)) {
        QPainterPath ring;
        ring.addRoundedRect(label.adjusted(-3 + 1, -3 + 1, 3 - 1, 3 - 1), 8, 8);
        painter.setPen(QPen(Palette::active(), 2));
        painter.drawPath(ring);
    }
}
