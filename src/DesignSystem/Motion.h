#pragma once

#include "DesignSystem/MotionAnimation.h"

// The animations of the application (durations in seconds).
namespace Motion {

const MotionAnimation &press();      // ease-out 0.1
const MotionAnimation &highlight();  // bezier (0.25,1)(0.5,1) 0.15
const MotionAnimation &button();     // bezier (0.25,0.1)(0.25,1) 0.12
const MotionAnimation &toggleIn();   // ease-in-out 0.3
const MotionAnimation &toggleOut();  // ease-in-out 0.225
const MotionAnimation &overlayIn();  // bezier (0.25,1)(0.5,1) 0.25
const MotionAnimation &overlayOut(); // ease-in 0.19
const MotionAnimation &pulse();      // ease-in-out 0.5

// A cubic Bézier easing curve from (0,0) to (1,1) through two control points.
QEasingCurve cubicBezier(double x1, double y1, double x2, double y2);

} // namespace Motion
