/*
 * Builds the named animations, each from an easing curve and a duration in seconds. Every accessor
 * makes its object on the first call and returns a reference to that same object afterwards, so
 * the reference stays valid between calls. Curves that are not Qt presets come from cubicBezier.
 */
#include "DesignSystem/Motion.h"

#include <QPointF>

namespace Motion {

QEasingCurve cubicBezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0,0) and has to end at (1,1), so this one segment covers the whole
    // curve.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

namespace {
MotionAnimation make(const char *name, QEasingCurve curve, double duration)
{
    return MotionAnimation{QString::fromLatin1(name), std::move(curve), duration};
}
} // namespace

const MotionAnimation &press()
{
    static const MotionAnimation a = make("press", QEasingCurve(QEasingCurve::OutQuad), 0.1);
    return a;
}
const MotionAnimation &highlight()
{
    // Both control points have y = 1, so the change comes early and settles slowly: the segment's
    // midpoint is at x of about 0.41 and y = 0.875.
    static const MotionAnimation a = make("highlight", cubicBezier(0.25, 1.0, 0.5, 1.0), 0.15);
    return a;
}
const MotionAnimation &button()
{
    static const MotionAnimation a = make("button", cubicBezier(0.25, 0.1, 0.25, 1.0), 0.12);
    return a;
}
const MotionAnimation &toggleIn()
{
    static const MotionAnimation a = make("toggleIn", QEasingCurve(QEasingCurve::InOutQuad), 0.3);
    return a;
}
const MotionAnimation &toggleOut()
{
    static const MotionAnimation a = make("toggleOut", QEasingCurve(QEasingCurve::InOutQuad), 0.225);
    return a;
}
const MotionAnimation &overlayIn()
{
    static const MotionAnimation a = make("overlayIn", cubicBezier(0.25, 1.0, 0.5, 1.0), 0.25);
    return a;
}
const MotionAnimation &overlayOut()
{
    static const MotionAnimation a = make("overlayOut", QEasingCurve(QEasingCurve::InQuad), 0.19);
    return a;
}
const MotionAnimation &pulse()
{
    static const MotionAnimation a = make("pulse", QEasingCurve(QEasingCurve::InOutQuad), 0.5);
    return a;
}

} // namespace Motion
