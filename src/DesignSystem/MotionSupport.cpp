/*
 * Holds the process-wide flag and turns a requested animation into an optional, where an empty
 * result tells the caller to apply its change at once.
 */
#include "DesignSystem/MotionSupport.h"

#include "DesignSystem/Motion.h"

namespace {
bool g_reduceMotion = false;
}

namespace MotionSupport {

std::optional<MotionAnimation> resolve(const MotionAnimation &animation, bool reduceMotion)
{
    if (reduceMotion)
        return std::nullopt;
    return animation;
}

std::optional<MotionAnimation> toggle(bool expanding, bool reduceMotion)
{
    return resolve(expanding ? Motion::toggleIn() : Motion::toggleOut(), reduceMotion);
}

bool reduceMotion()
{
    return g_reduceMotion;
}

void setReduceMotion(bool on)
{
    if (g_reduceMotion == on)
        return;
    // The flag is stored before the signal goes out, so a slot that calls `reduceMotion()` or
    // `resolve()` already gets the new answer.
    g_reduceMotion = on;
    Q_EMIT Notifier::shared().reduceMotionChanged(on);
}

std::optional<MotionAnimation> resolve(const MotionAnimation &animation)
{
    return resolve(animation, g_reduceMotion);
}

Notifier &Notifier::shared()
{
    static Notifier notifier;
    return notifier;
}

} // namespace MotionSupport
