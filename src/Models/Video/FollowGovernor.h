#pragma once

#include "Foundation/MonotonicClock.h"

#include <chrono>

// Decides when a zoomed strip moves its visible window to the playhead. The
// strip feeds it notes (play state, seeks, drags, viewport moves) and asks it
// for an action whenever the playhead moves; it never touches the window.
struct FollowGovernor {
    enum class ModeKind { manual, paused, following, scrubbing };
    struct Mode {
        ModeKind kind = ModeKind::paused;
        MonotonicClock::Instant deadline{}; // only for manual
        bool operator==(const Mode &o) const
        {
            return kind == o.kind && (kind != ModeKind::manual || deadline == o.deadline);
        }
    };
    struct Action {
        enum class Kind { keep, center, none };
        Kind kind = Kind::none;
        double value = 0; // keep: screen ratio; center: progress
        static Action none() { return {}; }
        static Action keep(double ratio) { return {Kind::keep, ratio}; }
        static Action center(double progress) { return {Kind::center, progress}; }
        bool operator==(const Action &) const = default;
    };

    static constexpr double keepRatio = 0.85;
    static constexpr std::chrono::seconds manualHold{2};

    Mode mode;
    bool isPlaying = false;
    bool pendingCenter = false;

    void reset(bool playing, MonotonicClock::Instant at);
    void notePlaybackStateChanged(bool playing, MonotonicClock::Instant at);
    void noteExplicitSeek(MonotonicClock::Instant at);
    void noteExplicitViewportCommand(MonotonicClock::Instant at);
    void noteManualViewportChange(MonotonicClock::Instant at);
    void noteDragBegan();
    void noteDragEnded(MonotonicClock::Instant at);

    Action action(double progress, double offset, double zoom, MonotonicClock::Instant now);

private:
    static Action followAction(double progress, double offset, double zoom);
    static bool outside(double progress, double offset, double zoom);
};
