#pragma once

#include <QEasingCurve>
#include <QString>

// One named animation of the design system: an easing curve and a duration.
struct MotionAnimation {
    QString name;          // "press", "highlight", ...
    QEasingCurve curve;
    double duration = 0;   // seconds

    int durationMs() const { return int(duration * 1000.0 + 0.5); }

    friend bool operator==(const MotionAnimation &a, const MotionAnimation &b)
    {
        return a.name == b.name && a.duration == b.duration && a.curve == b.curve;
    }
};
