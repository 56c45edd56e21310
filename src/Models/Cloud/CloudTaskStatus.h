/*
 * Ties the task statuses to the service's integers and derives from a status whether recognition
 * was issued, whether points are held, whether the task has ended and what a cancellation costs.
 * The rules build on one another: isFrozen includes isASRIssued, and cancelBillingTier asks both.
 */
#pragma once

#include "Models/IntCodeEnum.h"
#include "Models/SubtitleCancelBillingTier.h"

#include <array>
#include <utility>

// The status of a cloud recognition task, as the service codes it.
enum class CloudTaskStatus { created, uploaded, queued, prechecking, submitting, submitted, finalizing, canceling, succeeded, failed, canceled, expired, unknown };

template <>
struct IntCodeTable<CloudTaskStatus> {
    static constexpr CloudTaskStatus unknown = CloudTaskStatus::unknown;
    // Codes missing here, such as 9, read as unknown.
    static constexpr std::array entries = {
        std::pair{CloudTaskStatus::created, qint64(1)},
        std::pair{CloudTaskStatus::uploaded, qint64(2)},
        std::pair{CloudTaskStatus::queued, qint64(10)},
        std::pair{CloudTaskStatus::prechecking, qint64(11)},
        std::pair{CloudTaskStatus::submitting, qint64(12)},
        std::pair{CloudTaskStatus::submitted, qint64(13)},
        std::pair{CloudTaskStatus::finalizing, qint64(14)},
        std::pair{CloudTaskStatus::canceling, qint64(15)},
        std::pair{CloudTaskStatus::succeeded, qint64(50)},
        std::pair{CloudTaskStatus::failed, qint64(51)},
        std::pair{CloudTaskStatus::canceled, qint64(52)},
        std::pair{CloudTaskStatus::expired, qint64(53)},
        std::pair{CloudTaskStatus::unknown, qint64(-1)},
    };
};

namespace CloudTaskStatusRules {

// The audio has gone to recognition.
inline bool isASRIssued(CloudTaskStatus s)
{
    return s == CloudTaskStatus::submitting || s == CloudTaskStatus::submitted || s == CloudTaskStatus::finalizing;
}

// Points are held for the task.
inline bool isFrozen(CloudTaskStatus s)
{
    return isASRIssued(s) || s == CloudTaskStatus::queued || s == CloudTaskStatus::prechecking
           || s == CloudTaskStatus::canceling;
}

// unknown does not count as terminal, so a task with an unlisted code is treated as still open.
inline bool isTerminal(CloudTaskStatus s)
{
    return s == CloudTaskStatus::succeeded || s == CloudTaskStatus::failed || s == CloudTaskStatus::canceled
           || s == CloudTaskStatus::expired;
}

inline SubtitleCancelBillingTier cancelBillingTier(CloudTaskStatus s)
{
    // The order matters: issued statuses are also frozen, so asking isFrozen first would turn full
    // into half. Thus submitted gives full, queued and canceling give half, and created, uploaded,
    // unknown and the terminal statuses give free.
    if (isASRIssued(s))
        return SubtitleCancelBillingTier::full;
    if (isFrozen(s))
        return SubtitleCancelBillingTier::half;
    return SubtitleCancelBillingTier::free;
}

} // namespace CloudTaskStatusRules
