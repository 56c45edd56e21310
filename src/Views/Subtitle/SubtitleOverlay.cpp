/*
 * Turns the current text, the subtitle settings and the rectangles to avoid into placed lines, and
 * paints them. The setters and the signals of the source and the config store only record state
 * and schedule a repaint; the wrapping waits until layout() is asked for, by paintEvent or by an
 * accessor such as textRect. layout() keeps its last result beside the inputs it came from, and
 * computeLayout makes a new one by letting SubtitleBoxLayout::place try sizes through a measuring
 * callback. refresh() alone sets m_wantsToShow, which paintEvent obeys.
 */
#include "Views/Subtitle/SubtitleOverlay.h"

#include "DesignSystem/Typography.h"
#include "Models/Subtitle/SubtitleBoxLayout.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/CurrentSubtitleSource.h"

#include <QFontMetricsF>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// The lines are already wrapped, so TextSingleLine keeps drawText from breaking them a second
// time.
constexpr int kLineFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr double kShadowOpacity = 0.8;
// Used both as the shadow's furthest offset and as the room asked for below the text, so the two
// stay in step.
constexpr double kShadowRadius = 2;

// Needed before std::clamp as well: NaN fails both of its comparisons and would come out
// unchanged.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// `text` broken into lines of at most `width` in `font`: at spaces, inside a word
// only when it is wider than a line, and at the line breaks it holds.
QStringList wrapped(const QString &text, const QFont &font, double width)
{
    // QTextLayout starts a new line at LineSeparator, not at '\n'. One character replaces one, so
    // the positions in the text stay the same.
    QString breaks = text;
    breaks.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(breaks, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how many characters the line takes, so it must be set before
        // textLength() is read.
        line.setLineWidth(width);
        QString piece = breaks.mid(line.textStart(), line.textLength());
        // The space or separator at which a line broke still belongs to it; left in place it would
        // widen the measured line and push the centred text to the left.
        while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator))
            piece.chop(1);
        lines.append(piece);
    }
    layout.endLayout();
    return lines;
}
} // namespace

SubtitleOverlay::SubtitleOverlay(ConfigStore *configStore, QWidget *parent)
    : QWidget(parent)
    , m_config(configStore)
{
    // Mouse events go on to what lies beneath, and no background is erased, so the picture stays
    // visible around the text.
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
    // Drops just the link to the previous source; the config store's connection to the same slot
    // stays. Before the first source the handle is empty and this does nothing.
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
    // The stored layout need not be cleared: the rectangle is one of the LayoutInputs, so the next
    // layout() call sees the difference.
    m_picture = rect;
    update();
}

void SubtitleOverlay::setKeepClear(const QList<QRectF> &opaque, const QList<QRectF> &seeThrough)
{
    if (opaque == m_opaque && seeThrough == m_seeThrough)
        return;
    m_opaque = opaque;
    m_seeThrough = seeThrough;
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
    if (show != m_wantsToShow) {
        // Set before the signal, so a slot that calls wantsToShow() reads the new value.
        m_wantsToShow = show;
        Q_EMIT wantsToShowChanged(show);
    }
    // Repaints even when the visibility is unchanged, since the text or its style may have
    // changed.
    update();
}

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
    // "white" has no test of its own and ends here with the unknown names.
    return QColor(255, 255, 255);
}

QPointF SubtitleOverlay::textCentre(const SubtitleSettings &settings, const QRectF &picture)
{
    const SubtitleSettings defaults;
    const double x = finiteOr(settings.subtitleX, defaults.subtitleX);
    const double y = finiteOr(settings.subtitleY, defaults.subtitleY);
    // With x = 50 and y = 90 on a picture at (100, 0) of 800 × 450 the centre is (500, 405).
    // Percentages outside 0 to 100 are not clamped here and give a point outside the picture.
    return {picture.left() + x / 100.0 * picture.width(), picture.top() + y / 100.0 * picture.height()};
}

QFont SubtitleOverlay::fontOfSize(double size) const
{
    // Sizes below one point cannot be drawn; absurd ones are capped.
    return Typography::system(std::clamp(size, 1.0, 400.0), QFont::Medium);
}

SubtitleOverlay::Layout SubtitleOverlay::layout() const
{
    const SubtitleSettings s = settings();
    LayoutInputs inputs{text(),    double(s.subtitleFontSize), s.subtitleX, s.subtitleY, m_picture, rect(),
                        m_opaque,  m_seeThrough, QFontDatabase::systemFont(QFontDatabase::GeneralFont)};
    // computeLayout() reads the settings and members itself, not `inputs`, so moving the key away
    // does no harm. Whatever else it comes to depend on must also join LayoutInputs, or an
    // outdated layout is returned.
    if (!m_laidOut || !(m_laidOut->first == inputs))
        m_laidOut.emplace(std::move(inputs), computeLayout());
    return m_laidOut->second;
}

SubtitleOverlay::Layout SubtitleOverlay::computeLayout() const
{
    // A rectangle without a positive width and height, as before the first setPictureRect, is
    // replaced by the whole widget.
    const QRectF picture = m_picture.isValid() ? m_picture : QRectF(rect());
    const SubtitleSettings s = settings();
    const QString shown = text();
    SubtitleBoxLayout::Request request;
    request.picture = picture;
    // Beyond the picture the text may use the rest of the player area, which this widget covers.
    request.area = QRectF(rect());
    request.centre = textCentre(s, picture);
    request.fontSize = double(s.subtitleFontSize);
    // A cue's own lines (a recognised cue is broken as subtitles are) are kept where a smaller size allows.
    request.textLines = int(shown.count(QLatin1Char('\n'))) + 1;
    request.horizontalPadding = kHorizontalPadding;
    request.bottomAllowance = kShadowRadius;
    request.opaque = m_opaque;
    request.seeThrough = m_seeThrough;
    // Measures with the same fontOfSize() and wrapped() that make the final lines below, so the
    // size chosen by place() breaks the text as it was measured.
    const auto measure = [&](double size, double width) {
        const QFont font = fontOfSize(size);
        const QFontMetricsF metrics(font);
        const QStringList lines = wrapped(shown, font, width);
        double widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return SubtitleBoxLayout::Wrapping{int(lines.size()), widest, metrics.lineSpacing()};
    };
    const SubtitleBoxLayout::Placement placed = SubtitleBoxLayout::place(request, measure);

    Layout result;
    result.font = fontOfSize(placed.fontSize);
    result.lineHeight = placed.lineHeight;
    result.lines = wrapped(shown, result.font, placed.wrapWidth);
    // At least one line is kept, so `kept - 1` below is never negative.
    const qsizetype kept = std::max(1, placed.lines);
    // With five wrapped lines and room for three, lines one and two stay, and lines three to five
    // are joined with spaces and cut to one line of the wrap width.
    if (result.lines.size() > kept) {
        // More than the whole player area holds: the last line takes the rest, elided.
        const QString rest = result.lines.mid(kept - 1).join(QLatin1Char(' '));
        result.lines = result.lines.mid(0, kept - 1);
        result.lines.append(QFontMetricsF(result.font).elidedText(rest, Qt::ElideRight, placed.wrapWidth));
    }
    result.box = placed.box;
    return result;
}

QFont SubtitleOverlay::textFont() const
{
    return layout().font;
}

// The box includes the horizontal padding on both sides, which paintEvent takes off before it
// draws.
QRectF SubtitleOverlay::textRect() const
{
    return layout().box;
}

QStringList SubtitleOverlay::textLines() const
{
    return layout().lines;
}

void SubtitleOverlay::paintEvent(QPaintEvent *)
{
    if (!m_wantsToShow)
        return;
    const SubtitleSettings s = settings();
    // An opacity of 50 gives 0.5, 150 is held at 1, and a non-finite value counts as 100.
    const double opacity = std::clamp(finiteOr(s.subtitleOpacity, 100.0) / 100.0, 0.0, 1.0);
    if (opacity <= 0)
        return;
    const Layout laid = layout();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(opacity);
    p.setFont(laid.font);
    const QRectF box = laid.box.adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    const auto drawLines = [&](QPointF offset) {
        for (qsizetype i = 0; i < laid.lines.size(); ++i) {
            // Rows follow each other at the layout's line height: with a top of 400 and a height
            // of 30 the third row starts at 460.
            const QRectF row(box.left(), box.top() + double(i) * laid.lineHeight, box.width(), laid.lineHeight);
            p.drawText(row.translated(offset), kLineFlags, laid.lines[i]);
        }
    };
    // A soft shadow: the text in translucent black around its own outline.
    QColor shadow(0, 0, 0);
    // Each of the six passes below is drawn at 0.2, and overlapping passes add up: where all six
    // meet, the black reaches about 0.74 before the overall opacity.
    shadow.setAlphaF(kShadowOpacity / 4);
    p.setPen(shadow);
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1),
                                 QPointF(-kShadowRadius, kShadowRadius), QPointF(kShadowRadius, kShadowRadius)})
        drawLines(offset);
    // Drawn last, so that the text lies on top of its shadow.
    p.setPen(textColor(s.subtitleColor));
    drawLines(QPointF());
}
