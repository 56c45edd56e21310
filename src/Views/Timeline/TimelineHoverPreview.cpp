#include "Views/Timeline/TimelineHoverPreview.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Models/Video/TimelineGeometry.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kSpinnerSpokes = 12;
constexpr int kSpinnerStepMs = 1000 / kSpinnerSpokes; // one turn a second
constexpr double kSpinnerRadius = 8;
constexpr double kLabelPadding = 2;

// The card's own drop shadow: darker and lower than the floating shadow of
// toasts, so the card reads as lifted off the player.
const Shadow::Spec kCardShadow{0.25, 8, 3};

// Qt cannot blur what lies behind a child widget, so the thin material is a
// translucent card colour: the video and the waveform stay faintly visible
// through the margins around the picture.
QColor thinMaterial()
{
    return Palette::withOpacity(Palette::surfaceCard(), 0.82);
}

// The hairline edge of the card: the primary text colour at the faint
// strength of a fourth-level foreground.
QColor quaternaryForeground()
{
    return Palette::withOpacity(Palette::textPrimary(), 0.1);
}

} // namespace

TimelineHoverPreview::TimelineHoverPreview(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    Shadow::elevation(this, kCardShadow);
    m_spinner.setInterval(kSpinnerStepMs);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % kSpinnerSpokes;
        update(pictureRect().toAlignedRect());
    });
    setContent(QImage(), 0, 16.0 / 9);
}

QFont TimelineHoverPreview::labelFont()
{
    return Typography::monospaced(Typography::system(11));
}

double TimelineHoverPreview::labelHeight() const
{
    return std::ceil(QFontMetricsF(labelFont()).height()) + 2 * kLabelPadding;
}

double TimelineHoverPreview::contentWidth() const
{
    return TimelineGeometry::previewCardWidth(m_aspect);
}

QRectF TimelineHoverPreview::pictureRect() const
{
    return QRectF(0, 0, width(), pictureHeight);
}

QRectF TimelineHoverPreview::labelRect() const
{
    return QRectF(0, pictureHeight, width(), labelHeight());
}

void TimelineHoverPreview::setContent(const QImage &image, double time, double videoAspect)
{
    m_image = image;
    m_time = time;
    if (!image.isNull() && image.height() > 0)
        m_aspect = double(image.width()) / image.height();
    else if (videoAspect > 0 && std::isfinite(videoAspect))
        m_aspect = videoAspect;
    else
        m_aspect = 16.0 / 9;
    resize(int(std::lround(contentWidth())), int(std::ceil(pictureHeight + labelHeight())));
    updateSpinner();
    update();
}

void TimelineHoverPreview::updateSpinner()
{
    if (isVisible() && m_image.isNull()) {
        if (!m_spinner.isActive())
            m_spinner.start();
    } else {
        m_spinner.stop();
    }
}

void TimelineHoverPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateSpinner();
}

void TimelineHoverPreview::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateSpinner();
}

void TimelineHoverPreview::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}

void TimelineHoverPreview::paintSpinner(QPainter &p, const QPointF &center) const
{
    // A small indeterminate spinner: spokes fading behind the leading one.
    p.save();
    p.translate(center);
    for (int i = 0; i < kSpinnerSpokes; ++i) {
        const int age = (m_spinStep - i + kSpinnerSpokes) % kSpinnerSpokes;
        const double opacity = 0.25 + 0.75 * (1.0 - double(age) / kSpinnerSpokes);
        p.save();
        p.rotate(360.0 * i / kSpinnerSpokes);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(0.9 * opacity)), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -kSpinnerRadius * 0.45), QPointF(0, -kSpinnerRadius));
        p.restore();
    }
    p.restore();
}

void TimelineHoverPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = rect();
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    p.fillPath(shape, thinMaterial());

    p.save();
    p.setClipPath(shape);
    const QRectF picture = pictureRect();
    if (!m_image.isNull()) {
        // The whole frame, as large as the picture area allows.
        QRectF target(QPointF(0, 0), QSizeF(m_image.size()).scaled(picture.size(), Qt::KeepAspectRatio));
        target.moveCenter(picture.center());
        p.drawImage(target, m_image);
    } else {
        p.fillRect(picture, QColor::fromRgbF(0, 0, 0, 0.5f));
        paintSpinner(p, picture.center());
    }
    const QRectF label = labelRect();
    p.fillRect(label, QColor::fromRgbF(0, 0, 0, 0.35f));
    p.setFont(labelFont());
    p.setPen(Palette::textPrimary());
    p.drawText(label, Qt::AlignCenter, TimeUtils::formatTime(m_time));
    p.restore();

    // The border lies inside the card's outline.
    QPainterPath edge;
    edge.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    p.strokePath(edge, QPen(quaternaryForeground(), 1));
}
