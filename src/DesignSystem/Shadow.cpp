#include "DesignSystem/Shadow.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/WatcherInstall.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cmath>
#include <vector>

namespace {

// Re-applies the floating shadow when the widget sees a palette change (the
// appearance switched).
class FloatingShadowWatcher : public QObject
{
public:
    explicit FloatingShadowWatcher(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            Shadow::elevation(static_cast<QWidget *>(watched), Shadow::floating(Palette::currentScheme()));
        return false;
    }
};

// One pass of a running-sum box blur over the rows (or columns) of an 8-bit
// plane; three passes come close to a Gaussian.
void boxBlur(uchar *plane, int width, int height, qsizetype stride, int radius, bool alongRows)
{
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const qsizetype step = alongRows ? 1 : stride;
    const int window = 2 * radius + 1;
    std::vector<uchar> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        uchar *start = plane + (alongRows ? l * stride : l);
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = start[i * step];
        const auto at = [&](int i) { return i < 0 || i >= length ? 0 : int(line[size_t(i)]); };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < length; ++i) {
            start[i * step] = uchar(sum / window);
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

QPixmap blurredShape(QSizeF shape, double cornerRadius, double opacity, double blur, double dpr)
{
    const int margin = int(std::ceil(blur * 2));
    const QSize pixels((QSizeF(shape.width() + 2 * margin, shape.height() + 2 * margin) * dpr).toSize());
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.setDevicePixelRatio(dpr);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, qBound(0, qRound(opacity * 255), 255)));
        painter.drawRoundedRect(QRectF(QPointF(margin, margin), shape), cornerRadius, cornerRadius);
    }
    // Three boxes whose spread adds up to the blur (sigma ≈ blur / 2 in
    // device pixels, as the graphics effect draws it).
    const int box = qMax(1, qRound(blur * dpr / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask.bits(), mask.width(), mask.height(), mask.bytesPerLine(), box, true);
        boxBlur(mask.bits(), mask.width(), mask.height(), mask.bytesPerLine(), box, false);
    }
    // Black: premultiplied colour stays 0, only the coverage is kept.
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(dpr);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *from = mask.constScanLine(y);
        auto *to = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            to[x] = qRgba(0, 0, 0, from[x]);
    }
    return QPixmap::fromImage(shadow);
}

} // namespace

namespace Shadow {

Spec floating(ColorAppearance scheme)
{
    if (scheme == ColorAppearance::dark)
        return {0.08, 3, 1};
    return {0.15, 8, 2};
}

void elevation(QWidget *widget, const Spec &spec)
{
    if (!widget)
        return;
    auto *effect = qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsDropShadowEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // A blur radius in the design is the shadow's spread; Qt's blur radius
    // covers about twice the distance for the same softness.
    effect->setBlurRadius(spec.radius * 2.0);
    effect->setOffset(0, spec.y);
    effect->setColor(QColor::fromRgbF(0, 0, 0, float(spec.opacity)));
}

void floatingShadow(QWidget *widget)
{
    if (!widget)
        return;
    elevation(widget, floating(Palette::currentScheme()));
    WatcherInstall::once(widget, "FloatingShadowWatcher", [widget] { return new FloatingShadowWatcher(widget); });
}

} // namespace Shadow

namespace Shadow {

void paint(QPainter &painter, const QRectF &shape, double cornerRadius, const Spec &spec)
{
    if (shape.isEmpty() || spec.opacity <= 0)
        return;
    // A few sizes at most are in use at once (one card per panel).
    static QHash<QString, QPixmap> cache;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The blur radius is the spread of the design, as for elevation().
    const double blur = spec.radius * 2.0;
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6")
                            .arg(shape.width())
                            .arg(shape.height())
                            .arg(cornerRadius)
                            .arg(spec.opacity)
                            .arg(blur)
                            .arg(dpr);
    auto found = cache.constFind(key);
    if (found == cache.cend()) {
        if (cache.size() >= 8)
            cache.clear();
        found = cache.insert(key, blurredShape(shape.size(), cornerRadius, spec.opacity, blur, dpr));
    }
    const double margin = std::ceil(blur * 2);
    painter.drawPixmap(QPointF(shape.left() - margin, shape.top() - margin + spec.y), *found);
}

} // namespace Shadow
