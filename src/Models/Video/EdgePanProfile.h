#pragma once

// How fast a zoomed strip pans while a drag is held near one of its ends.
struct EdgePanProfile {
    double maxZoom = 20;
    double secondsPerViewportAtMinZoom = 2.5;
    double secondsPerViewportAtMaxZoom = 12;
    double maxEdgeZone = 28;
    double edgeZoneFraction = 0.08;
    double depthExponent = 2;

    static EdgePanProfile timeline() { return {20, 2.5, 12, 28, 0.08, 2}; }
    static EdgePanProfile waveform() { return {50, 3, 16, 28, 0.08, 2}; }

    // 0 outside the edge zones, rising to 1 at (and past) the view's ends.
    double depth(double x, double width) const;
    double secondsPerViewport(double zoom) const;
    // Fraction of a window to pan during one tick; the time step is capped at 50 ms.
    double visibleFraction(double depth, double deltaTime, double zoom) const;
};
