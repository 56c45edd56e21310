/*
 * Draws a small fixed-size button whose fill, border and text colour follow one selected flag. A
 * click does not change that flag here: the owner listens for the click and calls setSelected(),
 * which repaints only when the value differs.
 */
#include "Views/Export/ExportChip.h"

#include "DesignSystem/FieldChrome.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

ExportChip::ExportChip(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(Typography::system(11));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ExportChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize ExportChip::sizeHint() const
{
    // The text is centred, so the extra 16 leaves 8 px on either side. Rounding up keeps a
    // fractional advance from being cut: 30.2 becomes 46.2, then 47.
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 16)), 24);
}

void ExportChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, FieldChrome::kCornerRadius, FieldChrome::kCornerRadius);
    p.fillPath(shape, m_selected ? Palette::activeSoft() : Palette::surfaceField());
    FieldChrome::strokeBorder(p, r, m_selected ? Palette::active() : Palette::fieldBorder(), 1);
    p.setPen(m_selected ? Palette::active() : Palette::textSecondary());
    p.drawText(r, Qt::AlignCenter, text());
}
