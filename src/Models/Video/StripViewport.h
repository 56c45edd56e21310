#pragma once

#include "Foundation/MonotonicClock.h"
#include "Models/Video/EdgePanProfile.h"
#include "Models/Video/FollowGovernor.h"

#include <optional>

// Zoom and offset of one zoomable time strip (the timeline bar, the waveform
// strip) with the rules both strips share: zooming around the pointer, wheel
// and trackpad panning, edge auto-pan steps and following the playhead. The
// strip's follow governor lives here too, so every change made by hand is
// noted where it happens. The strip itself decides what a change means for
// its drawing (animation, repaint, reporting the zoomed state).
class StripViewport
{
public:
    struct Limits {
        double maxZoom = 20;
        // Ctrl+wheel multiplies or divides the zoom by this.
        double wheelZoomFactor = 1.1;
        EdgePanProfile edgePan = EdgePanProfile::timeline();
    };

    // What a mutation changed; `wasZoomed` is the zoomed state before it.
    struct Change {
        bool zoom = false;
        bool offset = false;
        bool wasZoomed = false;
        bool isZoomed = false;
        explicit operator bool() const { return zoom || offset; }
        bool zoomedStateFlipped() const { return wasZoomed != isZoomed; }
    };

    // One scroll event over the strip. Deltas are positive away from the user
    // (Qt's convention); `precise` marks pixel deltas from a trackpad.
    struct WheelInput {
        // The vertical delta, read for Ctrl+wheel zooming.
        double zoomDelta = 0;
        // The delta along the scroll's dominant axis; 0 when no axis dominates.
        double panDelta = 0;
        bool precise = false;
        bool zoomModifier = false;
        double pointerX = 0;
        double width = 0;
    };

    struct FollowMove {
        Change change;
        // A re-centre (animated by the timeline) rather than a keep-in-view slide.
        bool recenter = false;
    };

    explicit StripViewport(Limits limits);

    double zoom() const { return m_zoom; }
    double offset() const { return m_offset; }
    bool isZoomed() const { return m_zoom > 1; }
    const Limits &limits() const { return m_limits; }
    FollowGovernor &governor() { return m_governor; }
    const FollowGovernor &governor() const { return m_governor; }

    // Sets both at once; non-finite values are refused.
    Change set(double zoom, double offset);

    // Multiplies the zoom by `factor`, keeping the axis position under the
    // pointer (a share of the width, clamped to 0…1) in place. A manual change.
    Change zoomAround(double factor, double pointerRatio, MonotonicClock::Instant now);
    // Moves a zoomed window by a share of its own width. A manual change;
    // nothing happens unzoomed or for a move of at most 1e-9.
    Change panBy(double windowFraction, MonotonicClock::Instant now);
    // Ctrl+wheel zooms around the pointer by the wheel factor (no vertical
    // delta: nothing); a plain scroll pans a zoomed strip, a notch by a tenth
    // of the window against the wheel, a trackpad by its pixels.
    Change wheel(const WheelInput &input, MonotonicClock::Instant now);

    // Asks the governor what to do for the playhead at `progress` (0…1 of the
    // axis) and moves the window accordingly; nothing while unzoomed.
    FollowMove follow(double progress, MonotonicClock::Instant now);

    // Whether a drag held at x reaches into an edge zone of a zoomed strip.
    bool reachesEdge(double dragX, double width) const;
    // One pass of the edge auto-pan for a drag held at x, `deltaTime` seconds
    // after the previous pass: the left half pans toward the start.
    Change edgePanStep(double dragX, double width, double deltaTime);

    // The initial zoom runs once per video, after that video has loaded with
    // a positive duration. A new video's path is announced before its load
    // begins, while the store still holds the previous video's duration, so
    // a strip told of a new video waits for the end of a load: zooming from
    // the old duration would lock the new video at the old video's zoom.
    //
    // Back to zoom 1 and offset 0, with the initial zoom to run again once
    // the new video's load has ended.
    Change startNewVideo();
    // The store's loading flag changed; the end of a load releases an initial
    // zoom held back by startNewVideo().
    void noteLoadingChanged(bool loading);
    // Runs the initial zoom when it is due (not yet run for this video, no
    // load awaited or running, a positive duration and width): `initialZoom`
    // gives the strip's zoom for (duration, width), none leaving it at 1.
    Change applyInitialZoom(bool loading, double duration, double width,
                            std::optional<double> (*initialZoom)(double duration, double width));
    bool isInitialZoomPending() const { return !m_initialZoomApplied; }

    // Play state and seeks of the player, noted for the follow decisions.
    // Both answer whether a follow decision should be asked for now.
    bool notePlaybackStateChanged(bool playing, MonotonicClock::Instant now);
    bool noteExplicitSeek(MonotonicClock::Instant now);

private:
    Change unchanged() const;

    Limits m_limits;
    double m_zoom = 1;
    double m_offset = 0;
    FollowGovernor m_governor;
    bool m_initialZoomApplied = false;
    bool m_awaitingLoadEnd = false;
};
