#include "Views/Timeline/TimelineHoverPreview.h"

#include "DesignSystem/Palette.h"
#include "Infrastructure/TimeUtils.h"
#include "Models/TimelineGeometry.h"

#include <QPainter>
#include <QPainterPath>

TimelineHoverPreview::TimelineHoverPreview(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TimelineHoverPreview::setContent(const QImage &image, double time, double aspect)
{
    m_image = image;
    m_time = time;
    const double a = (!image.isNull() && image.height() > 0) ? double(image.width()) / image.height() : aspect;
    resize(int(std::lround(TimelineGeometry::previewCardWidth(a > 0 ? a : 16.0 / 9))), 150 + 17);
    update();
}

void TimelineHoverPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 8, 8);
    p.fillPath(shape, Palette::surfaceCard());
    p.setClipPath(shape);
    const QRectF picture(0, 0, width(), 150);
    if (!m_image.isNull()) {
        QSizeF s = m_image.size().scaled(picture.size().toSize(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), s);
        target.moveCenter(picture.center());
        p.drawImage(target, m_image);
    } else {
        p.fillRect(picture, QColor(0, 0, 0, 128));
        p.setPen(QPen(QColor(255, 255, 255, 180), 2));
        p.drawArc(QRectF(picture.center() - QPointF(8, 8), QSizeF(16, 16)), 0, 270 * 16);
    }
    const QRectF label(0, 150, width(), height() - 150);
    p.fillRect(label, QColor(0, 0, 0, 89));
    QFont f = font();
    f.setPixelSize(11);
    f.setStyleHint(QFont::Monospace);
    f.setFamily(QStringLiteral("monospace"));
    p.setFont(f);
    p.setPen(Palette::textPrimary());
    p.drawText(label, Qt::AlignCenter, TimeUtils::formatTime(m_time));
    p.setClipping(false);
    p.setPen(QPen(Palette::separator(), 1));
    p.drawPath(shape);
}
