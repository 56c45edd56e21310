/*
 * Decides whether a press on the bar selects a candidate or scrubs. A press without a candidate
 * scrubs at once; one on a candidate waits until move() passes the threshold or release() selects
 * it.
 */
#include "Models/Video/TimelinePressArbiter.h"

#include <cmath>

using A = TimelinePressArbiter::Action;
using S = TimelinePressArbiter::StateKind;

A TimelinePressArbiter::press(std::optional<int> candidate)
{
    if (state.kind != S::idle)
        return {};
    if (!candidate) {
        state = {S::scrubbing, -1};
        return {A::Kind::scrub, -1};
    }
    state = {S::pressing, *candidate};
    return {};
}

A TimelinePressArbiter::move(double translation)
{
    if (!std::isfinite(translation))
        return {};
    switch (state.kind) {
    case S::scrubbing:
        return {A::Kind::scrub, -1};
    case S::pressing:
        // Crossing the threshold drops the candidate, so moving back does not select it again.
        if (std::abs(translation) > moveThreshold) {
            state = {S::scrubbing, -1};
            return {A::Kind::scrub, -1};
        }
        return {};
    case S::idle:
        return {};
    }
    return {};
}

A TimelinePressArbiter::release()
{
    // Copied first, since the reset clears the candidate to be reported.
    const State old = state;
    state = {};
    switch (old.kind) {
    case S::scrubbing:
        return {A::Kind::finishScrub, -1};
    case S::pressing:
        return {A::Kind::selectCandidate, old.candidate};
    case S::idle:
        return {};
    }
    return {};
}

A TimelinePressArbiter::cancel()
{
    state = {};
    return {};
}
