#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QTransform>

#include <functional>
#include <optional>

// The floating shadow of a rounded card, made from the card's shape instead
// of from what the card shows. A drop-shadow graphics effect renders its
// widget into a picture and blurs it on every paint, and a card over the
// playing video is painted again with every frame; this effect puts down a
// blurred shape made once per size (Shadow::paint) and a picture of the card
// taken once each time the card changes. The shadow follows the light or
// dark scheme.
class CardShadowEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    // The card's rectangle in the widget; none while it shows no card (a card
    // with nothing to show casts no shadow).
    using CardRect = std::function<std::optional<QRectF>()>;

    // `card` empty: the card fills the widget.
    explicit CardShadowEffect(double cornerRadius, CardRect card = {}, QObject *parent = nullptr);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    double m_cornerRadius;
    CardRect m_card;
    // The card as last taken, where it goes on the device, and the pixel
    // ratio and painter's transform it was taken at.
    QPixmap m_source;
    QPoint m_sourceOffset;
    qreal m_sourceRatio = 0;
    QTransform m_sourceTransform;
};
