/*
 * Lays out a header with a title and a note above an empty column, which callers fill through
 * contentLayout(), and paints the rounded frame behind them. The two text keys are kept so that
 * refreshTexts() can look up the strings and take the palette colours again. The constructor runs
 * it once; after a later change of language or theme the owner has to call it again.
 */
#include "Views/Export/ExportCard.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ExportCard::ExportCard(const L10nKey &title, const L10nKey &note, QWidget *parent)
    : QWidget(parent), m_titleKey(title), m_noteKey(note)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 11, 14, 11);
    column->setSpacing(8);
    auto *header = new QHBoxLayout();
    header->setSpacing(8);
    m_title = ExportSheetText::label(Typography::system(12, QFont::DemiBold), this);
    m_note = ExportSheetText::label(Typography::caption(), this);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_note);
    column->addLayout(header);
    m_content = new QVBoxLayout();
    m_content->setSpacing(8);
    column->addLayout(m_content);
    refreshTexts();
}

void ExportCard::refreshTexts()
{
    ExportSheetText::setText(m_title, L10n::text(m_titleKey));
    ExportSheetText::setText(m_note, L10n::text(m_noteKey));
    ExportSheetText::setColor(m_title, Palette::textSecondary());
    ExportSheetText::setColor(m_note, Palette::textTertiary());
}

void ExportCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px outline inside the widget: at width 100 the path runs
    // from 0.5 to 99.5 and its stroke covers 0 to 100.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 10, 10);
    p.fillPath(shape, Palette::surfaceCard());
    p.setPen(QPen(Palette::separator(), 1));
    p.drawPath(shape);
}
