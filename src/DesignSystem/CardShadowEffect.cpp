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
    // A card over the playing video is repainted with every picture beneath
    // it, while the card itself rarely changes: it is put down from a picture
    // of it taken when it last changed, rather than laid out and painted anew
    // (its texts shaped, its outline stroked) with every frame. Qt keeps a
    // copy of that picture in its pixmap cache and drops it whenever the
    // card, or anything in it, asks to be repainted, moves or is resized;
    // once the copy held here is the only one left, it is taken again.
    // (Taken again too where the card now lands elsewhere on the device.)
    const QTransform transform = painter->worldTransform();
    const qreal ratio = painter->device()->devicePixelRatio();
    if (m_source.isNull() || m_source.isDetached() || m_sourceRatio != ratio || m_sourceTransform != transform) {
        m_source = sourcePixmap(Qt::DeviceCoordinates, &m_sourceOffset, QGraphicsEffect::NoPad);
        m_sourceRatio = ratio;
        m_sourceTransform = transform;
    }
    if (m_source.isNull())
        return;
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(m_sourceOffset, m_source);
    painter->setWorldTransform(transform);
}
