/*
 * Holds the title and text lines of one fixed help topic and shows them only when refresh() is
 * given that topic. The constructor creates empty labels and hides the card; the first matching
 * refresh() fills them in.
 */
#include "Views/Export/ExportHelpCard.h"

#include "DesignSystem/FieldChrome.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Views/Export/ExportSheetText.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ExportHelpCard::ExportHelpCard(ExportParamsHelpTopic topic, QWidget *parent) : QWidget(parent), m_topic(topic)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    m_title = ExportSheetText::label(Typography::system(11, QFont::DemiBold), this);
    column->addWidget(m_title);
    // The number of labels is fixed here from the topic's keys; refresh() only replaces their
    // texts.
    for (qsizetype i = 0; i < ExportParamsHelpTopics::rowKeys(topic).size(); ++i) {
        QLabel *row = ExportSheetText::label(Typography::system(10.5), this, true);
        m_rows.append(row);
        column->addWidget(row);
    }
    hide();
}

void ExportHelpCard::refresh(std::optional<ExportParamsHelpTopic> openTopic)
{
    // An empty optional equals no topic, so passing one closes the card.
    const bool open = openTopic == m_topic;
    setVisible(open);
    if (!open)
        return;
    ExportSheetText::setText(m_title, ExportParamsHelpTopics::title(m_topic));
    ExportSheetText::setColor(m_title, Palette::textPrimary());
    const QStringList rows = ExportParamsHelpTopics::rows(m_topic);
    // Stops at the shorter list: with three labels and two texts, the third label keeps what it
    // had.
    for (qsizetype i = 0; i < m_rows.size() && i < rows.size(); ++i) {
        ExportSheetText::setText(m_rows.at(i), QStringLiteral("• ") + rows.at(i));
        ExportSheetText::setColor(m_rows.at(i), Palette::textSecondary());
    }
}

void ExportHelpCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, FieldChrome::kCornerRadius, FieldChrome::kCornerRadius);
    p.fillPath(shape, Palette::surfaceInset());
    FieldChrome::strokeBorder(p, r, Palette::separator(), 1);
}
