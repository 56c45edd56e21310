/*
 * Paints a button as a bordered tile with a title over a subtitle, in one of two styles that
 * differ in font size, alignment, height and the selection dot. The title is QAbstractButton's own
 * text, while the subtitle and the selected state are kept here. A click does not select the tile:
 * the owner hears clicked() and calls setSelected().
 */
#include "Views/Export/ExportTile.h"

#include "DesignSystem/FieldChrome.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QFont subtitleFont()
{
    return Typography::system(10);
}

} // namespace

ExportTile::ExportTile(Style style, QWidget *parent) : QAbstractButton(parent), m_style(style)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Tiles share the width of their row, but keep the height from sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont ExportTile::titleFont() const
{
    return Typography::system(m_style == Style::scene ? 12 : 12.5, QFont::Medium);
}

void ExportTile::setTexts(const QString &title, const QString &subtitle)
{
    if (text() == title && m_subtitle == subtitle)
        return;
    setText(title);
    m_subtitle = subtitle;
    // The full subtitle when the tile cuts it short, always as plain text.
    setToolTip(subtitle.isEmpty() ? QString() : QStringLiteral("<span>%1</span>").arg(subtitle.toHtmlEscaped()));
    // Both texts feed the width in sizeHint(), so the layout has to measure again as well as
    // repaint.
    updateGeometry();
    update();
}

void ExportTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// With line heights 15 and 12 the text block is 15 + 2 + 12 = 29. A scene tile is then 29 + 14 =
// 43 high; a codec tile is raised to 38 first and comes to 38 + 18 = 56.
QSize ExportTile::sizeHint() const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF sub(subtitleFont());
    const double vertical = m_style == Style::scene ? 7 : 9;
    const double height = std::max(title.height() + 2 + sub.height(), m_style == Style::codec ? 38.0 : 0.0);
    const double width = std::max(title.horizontalAdvance(text()), sub.horizontalAdvance(m_subtitle)) + 20;
    return QSize(int(std::ceil(width)), int(std::ceil(height + 2 * vertical)));
}

// The width may shrink to 60 whatever the texts need, since paintEvent() shortens them; the height
// never gives way.
QSize ExportTile::minimumSizeHint() const
{
    return QSize(60, sizeHint().height());
}

void ExportTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.55);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, FieldChrome::kCornerRadius, FieldChrome::kCornerRadius);
    p.fillPath(shape, m_selected ? Palette::activeSoft() : Palette::surfaceField());
    FieldChrome::strokeBorder(p, r, m_selected ? Palette::active() : Palette::fieldBorder(), 1);
    if (m_selected && m_style == Style::codec) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::active());
        p.drawEllipse(QRectF(r.right() - 12, r.top() + 6, 6, 6));
    }

    const QFontMetricsF title(titleFont());
    const QFontMetricsF sub(subtitleFont());
    // The inset of 10 on each side is the 20 that sizeHint() adds to the text width; change both
    // together.
    const QRectF content = r.adjusted(10, 0, -10, 0);
    const double block = title.height() + 2 + sub.height();
    // Centres the two lines as one block: a tile 56 high with a block of 29 starts its title 13.5
    // from the top.
    const double top = r.top() + (r.height() - block) / 2;
    const Qt::Alignment align = (m_style == Style::scene ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    p.setFont(titleFont());
    // A disabled scene tile keeps the primary title colour and is dimmed by the opacity alone; a
    // codec tile also takes the fainter colour.
    p.setPen(isEnabled() || m_style == Style::scene ? Palette::textPrimary() : Palette::textTertiary());
    p.drawText(QRectF(content.left(), top, content.width(), title.height()), align,
               title.elidedText(text(), Qt::ElideRight, content.width()));
    p.setFont(subtitleFont());
    p.setPen(Palette::textTertiary());
    p.drawText(QRectF(content.left(), top + title.height() + 2, content.width(), sub.height()), align,
               sub.elidedText(m_subtitle, Qt::ElideRight, content.width()));
}

void ExportTile::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The opacity and the title colour both depend on isEnabled().
    if (event->type() == QEvent::EnabledChange)
        update();
}
