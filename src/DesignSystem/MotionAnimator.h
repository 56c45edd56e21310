#pragma once

#include "DesignSystem/MotionAnimation.h"

#include <QObject>

class QVariantAnimation;

// A value from 0 to 1 that eases towards a target with a Motion animation, or
// jumps there at once when reduce motion is on (or no animation is given).
// Widgets blend their state colours with it and repaint on `valueChanged`.
class MotionAnimator : public QObject
{
    Q_OBJECT

public:
    explicit MotionAnimator(QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }

    // Animates to `target` with `animation` through the reduce-motion rule.
    void animateTo(double target, const MotionAnimation &animation);
    // Jumps to `target` without animation.
    void jumpTo(double target);

    bool isRunning() const;

Q_SIGNALS:
    void valueChanged(double value);

private:
    void setValue(double v);

    QVariantAnimation *m_animation = nullptr;
    double m_value = 0;
    double m_target = 0;
};
