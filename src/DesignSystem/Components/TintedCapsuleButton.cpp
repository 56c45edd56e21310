/*
 * Draws a pill button with an optional icon and a text in one tint. sizeHint() and paintEvent()
 * take their measures from the same labelFont() and iconSide(), so a change to either helper keeps
 * size and drawing in step. Setters that affect the size call updateGeometry(); tint and opacity
 * only repaint.
 */
#include "DesignSystem/Components/TintedCapsuleButton.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QFont labelFont()
{
    QFont font = Typography::caption();
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

TintedCapsuleButton::TintedCapsuleButton(QWidget *parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void TintedCapsuleButton::setSystemImage(const QString &name)
{
    if (m_systemImage == name)
        return;
    m_systemImage = name;
    updateGeometry();
    update();
}

// Repaints without comparing, because two std::function values can't be tested for equality.
void TintedCapsuleButton::setTint(TintSource tint)
{
    m_tint = std::move(tint);
    update();
}

QColor TintedCapsuleButton::tint() const
{
    return m_tint ? m_tint() : Palette::active();
}

void TintedCapsuleButton::setContentOpacity(double opacity)
{
    // Clamped before the comparison, so passing 1.4 at full opacity counts as no change.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    update();
}

void TintedCapsuleButton::setVerticalPadding(int padding)
{
    if (m_verticalPadding == padding)
        return;
    m_verticalPadding = padding;
    updateGeometry();
    update();
}

// 85 % of the caption font's height: 16 gives 13.6, which both callers round up to 14 when they
// reserve the width.
double TintedCapsuleButton::iconSide() const
{
    return QFontMetricsF(Typography::caption()).height() * 0.85;
}

// A text 40 wide with a 13.6 icon gives 40 + 14 + 4 + 2 * 8 = 74. The gap of 4 is left out when
// there is no text.
QSize TintedCapsuleButton::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    double w = std::ceil(fm.horizontalAdvance(text()));
    if (!m_systemImage.isEmpty())
        w += std::ceil(iconSide()) + (text().isEmpty() ? 0 : kSpacing);
    return QSize(int(w) + 2 * kHorizontalPadding, int(std::ceil(fm.height())) + 2 * m_verticalPadding);
}

void TintedCapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const QRectF r = rect();
    const double radius = r.height() / 2.0;
    const QColor colour = tint();
    p.setPen(Qt::NoPen);
    // A press darkens the fill a little so the click is felt.
    p.setBrush(Palette::withOpacity(colour, isDown() ? 0.25 : 0.15));
    p.drawRoundedRect(r, radius, radius);
    double x = kHorizontalPadding;
    if (!m_systemImage.isEmpty()) {
        const double side = iconSide();
        AppIcons::paint(p, QRectF(x, (r.height() - side) / 2.0, side, side), m_systemImage, side, colour);
        x += std::ceil(side) + kSpacing;
    }
    p.setFont(labelFont());
    p.setPen(colour);
    // At the width from sizeHint() this box is one pixel wider than the measured text: 74 - 26 - 8
    // + 1 = 41 for a text of 40.
    p.drawText(QRectF(x, 0, r.width() - x - kHorizontalPadding + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}
