/*
 * Keeps a small state machine that the notes drive and `action` reads. A drag silences it, a
 * manual move silences it for a while during playback, and `pendingCenter` asks for one centring
 * at the next opportunity. `action` also changes state: it ends an expired manual hold and
 * consumes the pending request.
 */
#include "Models/Video/FollowGovernor.h"

#include "Models/Video/TimelineViewport.h"

#include <cmath>

using Kind = FollowGovernor::ModeKind;

void FollowGovernor::reset(bool playing, MonotonicClock::Instant)
{
    isPlaying = playing;
    pendingCenter = false;
    mode = {playing ? Kind::following : Kind::paused, {}};
}

void FollowGovernor::notePlaybackStateChanged(bool playing, MonotonicClock::Instant)
{
    isPlaying = playing;
    if (playing) {
        // Playback that starts during a drag is only recorded in `isPlaying`; `noteDragEnded` then
        // picks the mode from it.
        if (mode.kind != Kind::scrubbing) {
            mode = {Kind::following, {}};
            pendingCenter = true;
        }
    } else {
        mode = {Kind::paused, {}};
        pendingCenter = false;
    }
}

void FollowGovernor::noteExplicitSeek(MonotonicClock::Instant)
{
    if (mode.kind == Kind::scrubbing)
        return;
    // Without this request, a playhead that a seek put beyond the right end during playback would
    // get `keep` instead of being centred.
    pendingCenter = true;
    mode = {isPlaying ? Kind::following : Kind::paused, {}};
}

void FollowGovernor::noteExplicitViewportCommand(MonotonicClock::Instant)
{
    if (!isPlaying || mode.kind == Kind::scrubbing)
        return;
    pendingCenter = false;
    mode = {Kind::following, {}};
}

void FollowGovernor::noteManualViewportChange(MonotonicClock::Instant at)
{
    if (!isPlaying || mode.kind == Kind::scrubbing)
        return;
    pendingCenter = false;
    // Each further move sets the deadline anew, so the two seconds count from the latest one.
    mode = {Kind::manual, at + manualHold};
}

void FollowGovernor::noteDragBegan()
{
    mode = {Kind::scrubbing, {}};
    pendingCenter = false;
}

void FollowGovernor::noteDragEnded(MonotonicClock::Instant)
{
    pendingCenter = false;
    mode = {isPlaying ? Kind::following : Kind::paused, {}};
}

bool FollowGovernor::outside(double progress, double offset, double zoom)
{
    const double vf = 1.0 / zoom;
    // At zoom 4 and offset 0.5 the window spans 0.5 to 0.75, and both bounds count as inside.
    return progress < offset || progress > offset + vf;
}

FollowGovernor::Action FollowGovernor::action(double progress, double offset, double zoom,
                                              MonotonicClock::Instant now)
{
    if (!std::isfinite(zoom) || zoom <= 1 || !std::isfinite(progress) || !std::isfinite(offset))
        return Action::none();
    if (mode.kind == Kind::scrubbing)
        return Action::none();
    if (isPlaying) {
        if (mode.kind == Kind::manual) {
            if (now < mode.deadline)
                return Action::none();
            mode = {Kind::following, {}};
        }
        if (pendingCenter) {
            // Cleared even when the playhead is already visible, so the request cannot fire on a
            // later call.
            pendingCenter = false;
            if (outside(progress, offset, zoom))
                return Action::center(progress);
        }
        return followAction(progress, offset, zoom);
    }
    mode = {Kind::paused, {}};
    pendingCenter = false;
    return outside(progress, offset, zoom) ? Action::center(progress) : Action::none();
}

FollowGovernor::Action FollowGovernor::followAction(double progress, double offset, double zoom)
{
    if (progress < offset)
        return Action::center(progress);
    if (!std::isfinite(progress) || !std::isfinite(offset) || !std::isfinite(zoom))
        return Action::none();
    if (TimelineViewport::playheadInView(progress, offset, zoom) > keepRatio)
        return Action::keep(keepRatio);
    return Action::none();
}
