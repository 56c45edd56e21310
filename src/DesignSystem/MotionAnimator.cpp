#include "DesignSystem/MotionAnimator.h"

#include "DesignSystem/MotionSupport.h"

#include <QVariantAnimation>

MotionAnimator::MotionAnimator(QObject *parent) : QObject(parent)
{
}

bool MotionAnimator::isRunning() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void MotionAnimator::setValue(double v)
{
    if (m_value == v)
        return;
    m_value = v;
    Q_EMIT valueChanged(v);
}

void MotionAnimator::jumpTo(double target)
{
    if (m_animation)
        m_animation->stop();
    m_target = target;
    setValue(target);
}

void MotionAnimator::animateTo(double target, const MotionAnimation &animation)
{
    if (target == m_target && (isRunning() || m_value == target))
        return;
    const auto resolved = MotionSupport::resolve(animation);
    if (!resolved || resolved->durationMs() <= 0) {
        jumpTo(target);
        return;
    }
    // A fresh animation each time: a finished one reports its value for a
    // new end point while it is being set up, which would flash the target
    // before the ease starts.
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation->deleteLater();
    }
    m_animation = new QVariantAnimation(this);
    m_target = target;
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->setDuration(resolved->durationMs());
    m_animation->setEasingCurve(resolved->curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setValue(v.toDouble()); });
    m_animation->start();
}
