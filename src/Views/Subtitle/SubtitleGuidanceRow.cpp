/*
 * Draws a two-line button entirely by hand: background, border, symbol, title, detail and chevron.
 * The enter and leave handlers record the hover state and ask for a repaint, and paintEvent()
 * picks the colours from that state and the emphasis fixed at construction.
 */
#include "Views/Subtitle/SubtitleGuidanceRow.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QPainter>
#include <QPainterPath>

SubtitleGuidanceRow::SubtitleGuidanceRow(const QString &symbol, const QString &title, const QString &detail,
                                         bool emphasized, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_title(title), m_detail(detail), m_emphasized(emphasized)
{
    setText(title);
    // The painted detail is cut with an ellipsis when it is too wide; the tooltip still gives it
    // in full.
    setToolTip(detail);
    setAccessibleName(title);
    setAccessibleDescription(detail);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SubtitleGuidanceRow::sizeHint() const
{
    // The two lines, 1 between them and 10 for the padding. With line heights of 16 and 13 that is
    // 40, and paintEvent() then starts the title at (40 - 16 - 1 - 13) / 2 = 5.
    const int h = QFontMetrics(Typography::caption()).height() + 1 + QFontMetrics(Typography::micro()).height() + 10;
    return QSize(240, h);
}

void SubtitleGuidanceRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SubtitleGuidanceRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SubtitleGuidanceRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A pen of width 1 reaches half a pixel to both sides of the path, so the inset keeps the
    // border inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // A plain row without the mouse over it gets no fill, and what lies behind it shows through.
    if (m_emphasized)
        p.fillPath(shape, m_hovering ? Palette::withOpacity(Palette::active(), 0.2) : Palette::activeSoft());
    else if (m_hovering)
        p.fillPath(shape, Palette::rowHover());
    if (m_emphasized) {
        p.setPen(QPen(Palette::active(), 1));
        p.drawPath(shape);
    }
    const QColor symbolColor =
        m_emphasized ? Palette::active() : (m_hovering ? Palette::textPrimary() : Palette::textSecondary());
    AppIcons::paint(p, QRectF(8, 0, 18, height()), m_symbol, 13, symbolColor);

    const QFontMetrics caption(Typography::caption());
    const QFontMetrics micro(Typography::micro());
    const int textLeft = 8 + 18 + 8;
    // At a width of 240 the text starts at 34 and gets 182, so it ends at 216, clear of the
    // chevron's area from 222 to 232.
    const int textWidth = width() - textLeft - 8 - 8 - 8;
    const int top = (height() - caption.height() - 1 - micro.height()) / 2;
    p.setFont(Typography::caption());
    p.setPen(m_emphasized ? Palette::active() : Palette::textPrimary());
    p.drawText(QRect(textLeft, top, textWidth, caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
               caption.elidedText(m_title, Qt::ElideRight, textWidth));
    p.setFont(Typography::micro());
    p.setPen(Palette::textTertiary());
    p.drawText(QRect(textLeft, top + caption.height() + 1, textWidth, micro.height()), Qt::AlignLeft | Qt::AlignVCenter,
               micro.elidedText(m_detail, Qt::ElideRight, textWidth));
    AppIcons::paint(p, QRectF(width() - 8 - 10, 0, 10, height()), QStringLiteral("chevron.right"), 8,
                    Palette::textTertiary());
}
