#include "Views/App/SectionCard.h"

#include "DesignSystem/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 12;
constexpr double kCornerRadius = 10;
} // namespace

SectionCard::SectionCard(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_layout->setSpacing(0);
    setVisible(false);
}

void SectionCard::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    if (m_content) {
        // Kept as a hidden child until its owner places it elsewhere.
        m_layout->removeWidget(m_content);
        m_content->hide();
    }
    m_content = content;
    if (m_content) {
        m_layout->addWidget(m_content);
        m_content->show();
    }
    setVisible(m_content != nullptr);
}

void SectionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border is stroked inside the edge: half the pen width in.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Palette::separator(), 1));
    p.setBrush(Palette::surfaceCard());
    p.drawRoundedRect(box, kCornerRadius, kCornerRadius);
}
