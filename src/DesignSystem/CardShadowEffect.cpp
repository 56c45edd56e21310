#include "DesignSystem/CardShadowEffect.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"

#include <QPainter>

#include <cmath>

namespace {

// How far the shadow reaches beyond the card: as far as Shadow::paint draws.
double reach(const Shadow::Spec &spec)
{
    return std::ceil(spec.radius * 2.0 * 2.0) + std::abs(spec.y);
}

} // namespace

CardShadowEffect::CardShadowEffect(double cornerRadius, CardRect card, QObject *parent)
    : QGraphicsEffect(parent)
    , m_cornerRadius(cornerRadius)
    , m_card(std::move(card))
{
}

QRectF CardShadowEffect::boundingRectFor(const QRectF &rect) const
{
    // The wider of the two schemes' shadows, so a change of scheme needs no new bounds.
    const double margin = std::max(reach(Shadow::floating(ColorAppearance::light)),
                                   reach(Shadow::floating(ColorAppearance::dark)));
    return rect.adjusted(-margin, -margin, margin, margin);
}

void CardShadowEffect::draw(QPainter *painter)
{
    const std::optional<QRectF> card = m_card ? m_card() : std::optional(sourceBoundingRect(Qt::LogicalCoordinates));
    if (card) {
        painter->save();
        Shadow::paint(*painter, *card, m_cornerRadius, Shadow::floating(Palette::currentScheme()));
        painter->restore();
    }
    drawSource(painter);
}
