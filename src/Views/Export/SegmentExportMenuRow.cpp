#include "Views/Export/SegmentExportMenuRow.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

SegmentExportMenuRow::SegmentExportMenuRow(const QString &title, bool isSelected, QWidget *parent)
    : QAbstractButton(parent), m_selected(isSelected)
{
    setText(title);
    setFont(Typography::system(12));
    setFixedHeight(26);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(false);
    setAccessibleName(title);
    if (isSelected)
        setAccessibleDescription(QStringLiteral("selected"));
}

QSize SegmentExportMenuRow::sizeHint() const
{
    return QSize(188, 26);
}

void SegmentExportMenuRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 5, 5);
    if (underMouse() || hasFocus())
        p.fillPath(shape, Palette::hover());
    else if (m_selected)
        p.fillPath(shape, Palette::activeSoft());
    const QRectF content = r.adjusted(8, 0, -8, 0);
    const double mark = m_selected ? 18 : 0;
    const QFontMetricsF metrics(font());
    p.setPen(Palette::textPrimary());
    p.drawText(content.adjusted(0, 0, -mark, 0), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(text(), Qt::ElideRight, content.width() - mark));
    if (m_selected)
        AppIcons::paint(p, QRectF(content.right() - 10, content.top(), 10, content.height()),
                        QStringLiteral("checkmark"), 10, Palette::active());
}
