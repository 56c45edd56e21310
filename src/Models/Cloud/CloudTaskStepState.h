/*
 * Ties the states of a task step to the service's integers for the generic IntCode functions; the
 * numbering is separate from that of stages and statuses, so 4 is failed here but prechecking as a
 * stage.
 */
#pragma once

#include "Models/IntCodeEnum.h"

#include <array>
#include <utility>

// The state of one step of a cloud task.
enum class CloudTaskStepState { pending, current, done, failed, skipped, canceled, unknown };

template <>
struct IntCodeTable<CloudTaskStepState> {
    static constexpr CloudTaskStepState unknown = CloudTaskStepState::unknown;
    static constexpr std::array entries = {
        std::pair{CloudTaskStepState::pending, qint64(1)},
        std::pair{CloudTaskStepState::current, qint64(2)},
        std::pair{CloudTaskStepState::done, qint64(3)},
        std::pair{CloudTaskStepState::failed, qint64(4)},
        std::pair{CloudTaskStepState::skipped, qint64(5)},
        std::pair{CloudTaskStepState::canceled, qint64(6)},
        std::pair{CloudTaskStepState::unknown, qint64(-1)},
    };
};
