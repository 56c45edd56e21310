/*
 * Builds one settings group as a column of three children that exist from construction on: a
 * header label, a painted card and a footer label. Both labels start hidden and appear once they
 * get a non-empty text, so texts and rows may be set in any order. Rows go into the card's own
 * layout. Label colours are applied in one restyle step, which runs at construction and again when
 * the palette changes.
 */
#include "Views/Shared/SettingsFormSection.h"

#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The card behind the rows: the card fill with a hairline edge.
class SectionCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the 1-pixel edge inside the widget: for a width of 100 the
        // path runs from 0.5 to 99.5, so the stroke covers 0 to 100 and is not clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, Palette::surfaceCard());
        painter.setPen(QPen(Palette::separator(), 1));
        painter.drawPath(path);
    }
};

} // namespace

SettingsFormSection::SettingsFormSection(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_header = new QLabel(this);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setFont(Typography::title());
    m_header->setContentsMargins(4, 0, 4, 0);
    m_header->hide();
    column->addWidget(m_header);

    m_card = new SectionCard(this);
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(14, 10, 14, 10);
    m_rows->setSpacing(10);
    column->addWidget(m_card);

    m_footer = new QLabel(this);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    m_footer->setFont(Typography::caption());
    m_footer->setContentsMargins(4, 0, 4, 0);
    m_footer->hide();
    column->addWidget(m_footer);
    restyle();
}

void SettingsFormSection::setHeader(const QString &text)
{
    m_header->setText(text);
    m_header->setVisible(!text.isEmpty());
}

void SettingsFormSection::setFooter(const QString &text)
{
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

QString SettingsFormSection::header() const
{
    return m_header->text();
}

void SettingsFormSection::addRow(QWidget *row)
{
    m_rows->addWidget(row);
}

void SettingsFormSection::addLayout(QLayout *layout)
{
    m_rows->addLayout(layout);
}

void SettingsFormSection::changeEvent(QEvent *event)
{
    // Only the labels need this, as their colours are set ahead of time; the card asks Palette for
    // its colours on each paint.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void SettingsFormSection::restyle()
{
    Foreground::set(m_header, Palette::textPrimary());
    Foreground::set(m_footer, Palette::textSecondary());
}
