#pragma once

#include "DesignSystem/MotionAnimation.h"

#include <QObject>

#include <optional>

// The reduced-motion rule: with reduce motion on, animated changes apply at
// once and moving transitions become plain fades.
namespace MotionSupport {

// No animation under reduce motion, else `animation` unchanged.
std::optional<MotionAnimation> resolve(const MotionAnimation &animation, bool reduceMotion);
// toggleIn when expanding, toggleOut otherwise, through `resolve`.
std::optional<MotionAnimation> toggle(bool expanding, bool reduceMotion);

// The process-wide reduce-motion flag (the desktop's setting, applied by
// AppearanceTheme; off when it cannot be read).
bool reduceMotion();
void setReduceMotion(bool on);

// `resolve` against the process-wide flag.
std::optional<MotionAnimation> resolve(const MotionAnimation &animation);

// Emits `reduceMotionChanged` when the flag really changes.
class Notifier : public QObject
{
    Q_OBJECT
public:
    static Notifier &shared();
Q_SIGNALS:
    void reduceMotionChanged(bool on);
};

} // namespace MotionSupport
