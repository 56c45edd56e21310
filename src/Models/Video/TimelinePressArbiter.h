#pragma once

#include <optional>

// Tells a click on a cut-point tick from a scrub: a press near a tick stays a
// click until it travels more than 3 points horizontally.
struct TimelinePressArbiter {
    enum class StateKind { pressing, idle, scrubbing };
    struct State {
        StateKind kind = StateKind::idle;
        int candidate = -1; // for pressing
        bool operator==(const State &) const = default;
    };
    struct Action {
        enum class Kind { none, scrub, finishScrub, selectCandidate };
        Kind kind = Kind::none;
        int index = -1;
        bool operator==(const Action &) const = default;
    };

    static constexpr double moveThreshold = 3;

    State state;

    bool isIdle() const { return state.kind == StateKind::idle; }
    Action press(std::optional<int> candidate);
    Action move(double horizontalTranslation);
    Action release();
    Action cancel();
};
