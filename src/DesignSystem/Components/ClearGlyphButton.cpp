/*
 * Draws an "xmark" symbol that changes colour under the pointer, and runs up to two callbacks as
 * soon as a mouse button goes down on it.
 */
#include "DesignSystem/Components/ClearGlyphButton.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"

#include <QMouseEvent>
#include <QPainter>

ClearGlyphButton::ClearGlyphButton(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
}

void ClearGlyphButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void ClearGlyphButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void ClearGlyphButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // onWillClick runs first, so it still sees the state that onClick is about to change. Either
    // may be unset.
    if (onWillClick)
        onWillClick();
    if (onClick)
        onClick();
}

void ClearGlyphButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(p, rect(), QStringLiteral("xmark"), 8, m_hovering ? Palette::textPrimary() : Palette::textTertiary());
}
