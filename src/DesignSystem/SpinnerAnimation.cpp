#include "DesignSystem/SpinnerAnimation.h"

#include "DesignSystem/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSpokes = 8;
constexpr int kStepMs = 80;

} // namespace

SpinnerAnimation::SpinnerAnimation(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % kSpokes;
        m_owner->update();
    });
    // Show and hide reach the owner whenever it or a widget above it changes.
    owner->installEventFilter(this);
}

void SpinnerAnimation::setWanted(bool wanted)
{
    if (m_wanted == wanted)
        return;
    m_wanted = wanted;
    sync();
}

bool SpinnerAnimation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        sync();
    return QObject::eventFilter(watched, event);
}

void SpinnerAnimation::sync()
{
    // isVisible(), not the show/hide events alone: a spinner made visible
    // inside a hidden window is not on screen, and one hidden before it was
    // ever shown gets no hide event.
    if (m_wanted && m_owner->isVisible()) {
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

void SpinnerAnimation::paint(QPainter &painter, const QPointF &centre, double side, const QColor &tint) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    const double outer = side * 0.45, inner = side * 0.22;
    for (int i = 0; i < kSpokes; ++i) {
        const int age = (m_phase - i + kSpokes) % kSpokes;
        QPen pen(Palette::withOpacity(tint, 1.0 - age * 0.11), std::max(1.2, side / 9.0));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const double angle = i * M_PI / 4.0;
        painter.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         QPointF(std::cos(angle) * outer, std::sin(angle) * outer));
    }
    painter.restore();
}
