#include "DesignSystem/Components/ActivitySpinner.h"

#include "DesignSystem/Palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ActivitySpinner::ActivitySpinner(int side, QWidget *parent) : QWidget(parent), m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 8;
        update();
    });
}

void ActivitySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ActivitySpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(QRectF(rect()).center());
    const double side = std::min(width(), height());
    const double outer = side * 0.45, inner = side * 0.22;
    const QColor tint = Palette::textSecondary();
    for (int i = 0; i < 8; ++i) {
        const int age = (m_phase - i + 8) % 8;
        QPen pen(Palette::withOpacity(tint, 1.0 - age * 0.11), std::max(1.2, side / 9.0));
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const double angle = i * M_PI / 4.0;
        p.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                   QPointF(std::cos(angle) * outer, std::sin(angle) * outer));
    }
}
