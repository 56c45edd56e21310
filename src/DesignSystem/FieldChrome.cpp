/*
 * Paints and colours what input fields have in common, with no state of its own. createHalo passes
 * a drawing callback to a FocusRingOverlay, and strokeBorder draws the shell with the same base
 * corner radius. The palette functions only change the palette passed in, so the caller still has
 * to set it on the editor.
 */
#include "DesignSystem/FieldChrome.h"

#include "DesignSystem/FocusRingOverlay.h"
#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QPalette>

namespace FieldChrome {

namespace {
// Half of kHaloWidth, so the stroke's inner edge lies on the field's bounds (1.75 - 1.75 = 0) and
// its outer edge 3.5 px out, within the 4 px of kHaloOutset. Change the three together.
constexpr double kHaloGrow = 1.75;
constexpr double kHaloWidth = 3.5;
constexpr int kHaloOutset = 4; // room for the grown, stroked halo
} // namespace

QColor haloColor(bool error, ColorAppearance scheme)
{
    if (error)
        return Palette::withOpacity(Palette::danger(scheme), 0.18);
    return Palette::fieldFocusRing(scheme);
}

FocusRingOverlay *createHalo(QWidget *field, std::function<QColor()> color)
{
    return new FocusRingOverlay(field, kHaloOutset,
                                [color = std::move(color)](QPainter &p, const QRectF &target, double opacity) {
                                    const QRectF ring = target.adjusted(-kHaloGrow, -kHaloGrow, kHaloGrow, kHaloGrow);
                                    p.setPen(QPen(Palette::withOpacity(color(), opacity), kHaloWidth));
                                    p.setBrush(Qt::NoBrush);
                                    p.drawRoundedRect(ring, kCornerRadius + kHaloGrow, kCornerRadius + kHaloGrow);
                                });
}

void strokeBorder(QPainter &painter, const QRectF &bounds, const QColor &color, double width)
{
    // A pen is centred on its path, so the path moves in by half the width. At width 2 the inset
    // is 1 and the path's radius 5, which puts the outer edge on the bounds with radius 6.
    const double inset = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset,
                            kCornerRadius - inset);
}

void applyEditorColors(QPalette &palette)
{
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Palette::textPrimary());
    palette.setColor(QPalette::Highlight, Palette::selection(Palette::currentScheme()));
    // Same colour as unselected text, so selecting changes only the ground.
    palette.setColor(QPalette::HighlightedText, Palette::textPrimary());
}

void applyTextEditorColors(QPalette &palette)
{
    applyEditorColors(palette);
    // After the all-groups text colour, so the disabled one stays.
    palette.setColor(QPalette::Disabled, QPalette::Text, Palette::textTertiary());
    palette.setColor(QPalette::PlaceholderText, Palette::placeholder());
}

} // namespace FieldChrome
