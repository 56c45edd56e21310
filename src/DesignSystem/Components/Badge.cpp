/*
 * Draws a short caption, and a symbol before it when one is named, on a capsule whose fill and
 * foreground both come from the tone. The size hint and the painting add up the same padding,
 * symbol side and spacing, so a change to one must be matched in the other. The widget is held at
 * its hint, so a new text needs new geometry as well as a repaint.
 */
#include "DesignSystem/Components/Badge.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

Badge::Badge(const QString &text, const QString &systemImage, Tone tone, QWidget *parent)
    : QWidget(parent), m_text(text), m_systemImage(systemImage), m_tone(tone)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Badge::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QColor Badge::textColor(Tone tone)
{
    switch (tone) {
    case Tone::neutral: return Palette::textSecondary();
    case Tone::active: return Palette::active();
    case Tone::success: return Palette::success();
    case Tone::warning: return Palette::warning();
    case Tone::danger: return Palette::danger();
    }
    return Palette::textSecondary();
}

QColor Badge::fillColor(Tone tone)
{
    switch (tone) {
    case Tone::neutral: return Palette::surfaceInset();
    case Tone::active: return Palette::withOpacity(Palette::active(), 0.15);
    case Tone::success: return Palette::withOpacity(Palette::success(), 0.15);
    case Tone::warning: return Palette::withOpacity(Palette::warning(), 0.15);
    case Tone::danger: return Palette::dangerSoft();
    }
    return Palette::surfaceInset();
}

double Badge::iconSide() const
{
    // The symbol scales with the caption font: a line height of 20 gives a side of 17.
    return QFontMetricsF(Typography::caption()).height() * 0.85;
}

QSize Badge::sizeHint() const
{
    const QFontMetricsF fm(Typography::caption());
    double w = std::ceil(fm.horizontalAdvance(m_text));
    if (!m_systemImage.isEmpty())
        w += std::ceil(iconSide()) + (m_text.isEmpty() ? 0 : kSpacing);
    // With a text 40.2 wide and a symbol side of 17, the width is 41 + 17 + 4 + 16 = 78; a symbol
    // without text drops the 4.
    return QSize(int(w) + 2 * kHorizontalPadding, int(std::ceil(fm.height())) + 2 * kVerticalPadding);
}

void Badge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double radius = r.height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor(m_tone));
    p.drawRoundedRect(r, radius, radius);
    const QColor fg = textColor(m_tone);
    double x = kHorizontalPadding;
    if (!m_systemImage.isEmpty()) {
        const double side = iconSide();
        AppIcons::paint(p, QRectF(x, (r.height() - side) / 2.0, side, side), m_systemImage, side, fg);
        x += std::ceil(side) + kSpacing;
    }
    p.setFont(Typography::caption());
    p.setPen(fg);
    // One pixel of slack beyond the measured text width keeps rounding from clipping the last
    // glyph.
    p.drawText(QRectF(x, 0, r.width() - x - kHorizontalPadding + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m_text);
}
