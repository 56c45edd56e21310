/*
 * Draws a path as a flat button, shortening it at paint time to the width at hand. The full path
 * is kept as the button's text, so the size hint, the tooltip and path() work from the uncut
 * string, while shownText() derives the cut one through elide(). Hover and press only change the
 * look that paintEvent() asks for.
 */
#include "Views/App/VideoPathButton.h"

#include "DesignSystem/ButtonStyle.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

const AppButtonStyle kStyle = AppButtonStyle::quiet();

} // namespace

VideoPathButton::VideoPathButton(QWidget *parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void VideoPathButton::setPath(const QString &path)
{
    setText(path);
    setToolTip(path);
}

QFont VideoPathButton::pathFont() const
{
    return Typography::monospaced(Typography::body());
}

double VideoPathButton::textWidth() const
{
    // A button narrower than its two paddings would give a negative width, so the result stops at
    // zero.
    return std::max(0.0, width() - 2 * ButtonMetrics::horizontalPadding(kStyle.size));
}

QString VideoPathButton::shownText() const
{
    return elide(text(), QFontMetricsF(pathFont()), textWidth());
}

QString VideoPathButton::elide(const QString &path, const QFontMetricsF &metrics, double width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // For "/home/me/clips/a.mp4" the last slash is at 14: the name part is "/a.mp4", slash
    // included, and the folder "/home/me/clips" gets the width left over. A slash at 0, or none
    // (-1), leaves no folder to shorten, so the whole path is cut instead.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        const QString name = path.mid(slash);
        const double folderWidth = width - metrics.horizontalAdvance(name);
        const QString folder = metrics.elidedText(path.left(slash), Qt::ElideMiddle, folderWidth);
        // Keep at least a character of the start besides the ellipsis.
        if (folder.size() >= 2)
            return folder + name;
    }
    return metrics.elidedText(path, Qt::ElideMiddle, width);
}

QSize VideoPathButton::sizeHint() const
{
    const QFontMetricsF fm(pathFont());
    // Rounded up so that the conversion to int does not take away the fraction of a pixel the last
    // character needs.
    const double w = std::ceil(fm.horizontalAdvance(text())) + 2 * ButtonMetrics::horizontalPadding(kStyle.size);
    return QSize(int(w), int(ButtonMetrics::height(kStyle.size)));
}

QSize VideoPathButton::minimumSizeHint() const
{
    // Room for the ellipsis and a few characters either side.
    const QFontMetricsF fm(pathFont());
    const double w = std::ceil(fm.horizontalAdvance(QStringLiteral("/ab…/name"))) +
                     2 * ButtonMetrics::horizontalPadding(kStyle.size);
    return QSize(int(w), int(ButtonMetrics::height(kStyle.size)));
}

void VideoPathButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void VideoPathButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void VideoPathButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppButtonLook look = AppButton::look(kStyle, {isEnabled(), isDown(), m_hovering});
    const QRectF r = rect();
    const double radius = 6;
    p.setPen(Qt::NoPen);
    if (look.baseFill.alpha() > 0) {
        p.setBrush(look.baseFill);
        p.drawRoundedRect(r, radius, radius);
    }
    if (look.overlay) {
        p.setBrush(*look.overlay);
        p.drawRoundedRect(r, radius, radius);
    }
    // Set after the fills, so the opacity applies to the text alone.
    p.setOpacity(look.opacity);
    p.setFont(pathFont());
    p.setPen(look.foreground);
    const double pad = ButtonMetrics::horizontalPadding(kStyle.size);
    p.drawText(r.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
