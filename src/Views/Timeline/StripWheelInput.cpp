/*
 * Converts a Qt wheel event into the zoom and pan input of a strip viewport.
 */
#include "Views/Timeline/StripWheelInput.h"

#include "DesignSystem/ScrollAxis.h"

#include <QWheelEvent>

namespace StripWheelInput {

StripViewport::WheelInput read(const QWheelEvent &event, double width)
{
    StripViewport::WheelInput in;
    in.precise = !event.pixelDelta().isNull();
    // Qt reports wheel angles in eighths of a degree, so a usual notch of 120 becomes 15.
    const QPointF d = in.precise ? QPointF(event.pixelDelta()) : QPointF(event.angleDelta()) / 8.0;
    in.zoomModifier = event.modifiers() & Qt::ControlModifier;
    // Zooming takes the vertical delta, whichever axis dominates for panning.
    in.zoomDelta = d.y();
    switch (ScrollAxis::dominant(d.x(), d.y(), ScrollAxis::kHysteresis)) {
    case ScrollAxis::Dominant::horizontal: in.panDelta = d.x(); break;
    case ScrollAxis::Dominant::vertical: in.panDelta = d.y(); break;
    case ScrollAxis::Dominant::none: in.panDelta = 0; break;
    }
    in.pointerX = event.position().x();
    in.width = width;
    return in;
}

} // namespace StripWheelInput
