/*
 * Fills a fixed-height strip that stretches with its layout and lets mouse events through to
 * whatever lies beneath it.
 */
#include "DesignSystem/Components/DividerLine.h"

#include "DesignSystem/Palette.h"

#include <QPainter>

DividerLine::DividerLine(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DividerLine::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Palette::separator());
}
