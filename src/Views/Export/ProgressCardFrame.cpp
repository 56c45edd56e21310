/*
 * Supplies the padded column and the rounded panel background that a card is built on. A subclass
 * or owner fills the card through addHeader() and column(), each call appending below the last.
 */
#include "Views/Export/ProgressCardFrame.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ProgressCardFrame::ProgressCardFrame(QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    // The panel holding the card paints its shadow (ProgressWindow): as a
    // graphics effect it would render and blur the whole card again on every
    // progress event.
}

QLabel *ProgressCardFrame::addHeader(const QString &symbol, const QColor &symbolColor, const QString &title)
{
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    // An empty symbol adds no icon label, so the title starts at the left edge of the column.
    if (!symbol.isEmpty()) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("headerSymbol"));
        // Colour and pixel ratio are fixed into the pixmap here; a later palette or screen change
        // does not redraw it.
        icon->setPixmap(AppIcons::tinted(symbol, 18, symbolColor, devicePixelRatioF()));
        row->addWidget(icon);
    }
    auto *label = ExportSheetText::label(Typography::title(), this);
    label->setObjectName(QStringLiteral("cardTitle"));
    label->setText(title);
    row->addWidget(label, 1);
    m_column->addLayout(row);
    return label;
}

// Only the rounded shape is filled, so whatever lies behind the card shows at its corners.
void ProgressCardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, Palette::surfacePanel());
}
