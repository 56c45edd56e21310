/*
 * Paints a round 14 px button with a question mark, in the active colours while its open flag is
 * set. Clicking does not change the flag here; the owner calls setOpen(), which repaints only on a
 * real change.
 */
#include "Views/Export/ExportHelpButton.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QPainter>

ExportHelpButton::ExportHelpButton(QWidget *parent) : QAbstractButton(parent)
{
    setText(QStringLiteral("?"));
    setFont(Typography::system(9, QFont::DemiBold));
    setFixedSize(14, 14);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ExportHelpButton::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    update();
}

void ExportHelpButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen width so that the outline is not clipped at the edges.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(m_open ? Palette::activeSoft() : Palette::surfaceField());
    p.setPen(QPen(m_open ? Palette::active() : Palette::fieldBorder(), 1));
    p.drawEllipse(circle);
    p.setPen(m_open ? Palette::active() : Palette::textTertiary());
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
}
