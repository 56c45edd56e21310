/*
 * Paints a fixed 34 by 3 bar whose filled part follows the last rate set; a changed rate schedules
 * a repaint, which asks fillWidth how far to fill.
 */
#include "Views/SegmentList/SegmentUtilizationBar.h"

#include "DesignSystem/Palette.h"

#include <QPainter>

SegmentUtilizationBar::SegmentUtilizationBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(34, 3);
}

void SegmentUtilizationBar::setRate(double percent)
{
    if (percent == m_rate)
        return;
    m_rate = percent;
    update();
}

double SegmentUtilizationBar::fillWidth() const
{
    // A rate of 50 gives 17, 150 is capped at 34, and -5 gives 0, which paints no fill.
    const double share = m_rate / 100;
    return share <= 0 ? 0 : 34 * std::min(1.0, share);
}

void SegmentUtilizationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surfaceInset());
    p.drawRoundedRect(QRectF(0, 0, 34, 3), 1.5, 1.5);
    if (const double w = fillWidth(); w > 0) {
        p.setBrush(Palette::withOpacity(Palette::active(), 0.9));
        p.drawRoundedRect(QRectF(0, 0, w, 3), 1.5, 1.5);
    }
}
