/*
 * Draws the current subtitle over the video picture at the position, size, colour and opacity from
 * the settings. Changes of the settings or of the source lead to refresh(), which decides whether
 * there is something to show, announces a change of that answer and asks for a repaint. The
 * overlay does not show or hide itself; that is left to whoever listens to wantsToShowChanged.
 * Painting reads text and settings afresh and places them within the picture rectangle set from
 * outside.
 */
#include "Views/App/SubtitleOverlay.h"

#include "DesignSystem/Typography.h"
#include "Stores/ConfigStore.h"
#include "Stores/CurrentSubtitleSource.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
constexpr double kShadowOpacity = 0.8;
constexpr double kShadowRadius = 2;

// Replaces NaN and infinity before they reach the geometry or a clamp; std::clamp would pass NaN
// through unchanged.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}
} // namespace

SubtitleOverlay::SubtitleOverlay(ConfigStore *configStore, QWidget *parent)
    : QWidget(parent)
    , m_config(configStore)
{
    // Clicks go through to the widget beneath, even where text is drawn.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("subtitleOverlay"));
    if (m_config)
        connect(m_config, &ConfigStore::subtitleSettingsChanged, this, &SubtitleOverlay::refresh);
    refresh();
}

void SubtitleOverlay::setSource(CurrentSubtitleSource *source)
{
    if (source == m_source)
        return;
    // Drops just the link to the previous source and leaves the one to the settings in place.
    disconnect(m_sourceConnection);
    m_source = source;
    if (m_source)
        m_sourceConnection =
            connect(m_source, &CurrentSubtitleSource::currentSubtitleChanged, this, &SubtitleOverlay::refresh);
    refresh();
}

void SubtitleOverlay::setPictureRect(const QRectF &rect)
{
    if (rect == m_picture)
        return;
    m_picture = rect;
    update();
}

QString SubtitleOverlay::text() const
{
    return m_source ? m_source->currentSubtitle() : QString();
}

SubtitleSettings SubtitleOverlay::settings() const
{
    return m_config ? m_config->subtitleSettings() : SubtitleSettings();
}

bool SubtitleOverlay::wantsToShow() const
{
    return m_wantsToShow;
}

void SubtitleOverlay::refresh()
{
    const bool show = m_source && settings().subtitleVisible && !text().isEmpty();
    // The flag is stored before the signal, so a listener that calls wantsToShow() gets the new
    // answer. Going from one cue straight to the next sends no signal, but the repaint below still
    // brings in the new text.
    if (show != m_wantsToShow) {
        m_wantsToShow = show;
        Q_EMIT wantsToShowChanged(show);
    }
    update();
}

// Names are matched without regard to case, and an unknown or empty name gives white.
QColor SubtitleOverlay::textColor(const QString &name)
{
    const QString key = name.toLower();
    if (key == QLatin1String("yellow"))
        return QColor(255, 255, 0);
    if (key == QLatin1String("black"))
        return QColor(0, 0, 0);
    if (key == QLatin1String("red"))
        return QColor(255, 0, 0);
    if (key == QLatin1String("blue"))
        return QColor(0, 0, 255);
    if (key == QLatin1String("green"))
        return QColor(0, 255, 0);
    return QColor(255, 255, 255);
}

// The position is a percentage of the picture, not of the widget. For a picture at left 100 and
// 800 wide, x = 50 gives 100 + 0.5 * 800 = 500. Values outside 0 to 100 are not clamped and put
// the centre outside the picture.
QPointF SubtitleOverlay::textCentre(const SubtitleSettings &settings, const QRectF &picture)
{
    const SubtitleSettings defaults;
    const double x = finiteOr(settings.subtitleX, defaults.subtitleX);
    const double y = finiteOr(settings.subtitleY, defaults.subtitleY);
    return {picture.left() + x / 100.0 * picture.width(), picture.top() + y / 100.0 * picture.height()};
}

QFont SubtitleOverlay::textFont() const
{
    // Sizes below one point cannot be drawn; absurd ones are capped.
    const double size = std::clamp(double(settings().subtitleFontSize), 1.0, 400.0);
    return Typography::system(size, QFont::Medium);
}

QRectF SubtitleOverlay::textRect() const
{
    // Until a valid picture rectangle is set, the whole widget stands in for it.
    const QRectF picture = m_picture.isValid() ? m_picture : QRectF(rect());
    const double wrapWidth = std::max(1.0, picture.width() - 2 * kHorizontalPadding);
    const QFontMetricsF metrics(textFont());
    // The huge height leaves only the width to limit the text, so long lines wrap and no line is
    // cut off. The box is centred last, once its size is final.
    QRectF box = metrics.boundingRect(QRectF(0, 0, wrapWidth, 1e6), kTextFlags, text());
    box.adjust(-kHorizontalPadding, 0, kHorizontalPadding, 0);
    box.moveCenter(textCentre(settings(), picture));
    return box;
}

void SubtitleOverlay::paintEvent(QPaintEvent *)
{
    if (!m_wantsToShow)
        return;
    const SubtitleSettings s = settings();
    // A percentage turned into 0 to 1: 150 is held at 1.0, and a value that is not finite counts
    // as fully opaque.
    const double opacity = std::clamp(finiteOr(s.subtitleOpacity, 100.0) / 100.0, 0.0, 1.0);
    if (opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(opacity);
    p.setFont(textFont());
    // Takes off the padding that textRect() added, so the text is drawn in the box it was measured
    // for.
    const QRectF box = textRect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    const QString line = text();
    // A soft shadow: the text in translucent black around its own outline.
    QColor shadow(0, 0, 0);
    // One copy has an alpha of 0.8 / 4 = 0.2. Where two overlap, coverage grows to 1 - 0.8 * 0.8 =
    // 0.36, so the shadow is darkest close to the letters.
    shadow.setAlphaF(kShadowOpacity / 4);
    p.setPen(shadow);
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1),
                                 QPointF(-kShadowRadius, kShadowRadius), QPointF(kShadowRadius, kShadowRadius)})
        p.drawText(box.translated(offset), kTextFlags, line);
    p.setPen(textColor(s.subtitleColor));
    p.drawText(box, kTextFlags, line);
}
