#pragma once

#include "Models/IntCodeEnum.h"

#include <array>
#include <utility>

// The state of a cloud account.
enum class CloudAccountStatus { normal, restricted, banned, closed, unknown };

template <>
struct IntCodeTable<CloudAccountStatus> {
    static constexpr CloudAccountStatus unknown = CloudAccountStatus::unknown;
    static constexpr std::array entries = {
        std::pair{CloudAccountStatus::normal, qint64(1)},
        std::pair{CloudAccountStatus::restricted, qint64(2)},
        std::pair{CloudAccountStatus::banned, qint64(3)},
        std::pair{CloudAccountStatus::closed, qint64(4)},
        std::pair{CloudAccountStatus::unknown, qint64(-1)},
    };
};

// Banned and closed accounts may not start recognitions; every other status may.
inline bool allowsRecognition(CloudAccountStatus status)
{
    return status != CloudAccountStatus::banned && status != CloudAccountStatus::closed;
}
