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

CardShadowEffect::CardShadowEffect(double cornerRadius, std::function<bool()> hasCard, QObject *parent)
    : QGraphicsEffect(parent)
    , m_cornerRadius(cornerRadius)
    , m_hasCard(std::move(hasCard))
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
    if (!m_hasCard || m_hasCard()) {
        painter->save();
        Shadow::paint(*painter, sourceBoundingRect(Qt::LogicalCoordinates), m_cornerRadius,
                      Shadow::floating(Palette::currentScheme()));
        painter->restore();
    }
    drawSource(painter);
}
