/*
 * Lists the reasons behind a billing outcome and pairs each with the integer code that represents
 * it.
 */
#pragma once

#include "Models/IntCodeEnum.h"

#include <array>
#include <utility>

// Why the cloud service charged, kept or returned a task's points.
enum class CloudBillingReason { none, success, silent, legacyCancelFree, cancelAfterUpload, cancelAfterASR, failedRefund, invalidAudio, abnormalFile, unknown };

template <>
struct IntCodeTable<CloudBillingReason> {
    static constexpr CloudBillingReason unknown = CloudBillingReason::unknown;
    // The numbers carry the meaning, not the order of the enumerators: unknown comes tenth in the
    // enum but has code -1, not 9. A new reason needs an entry here with a code of its own.
    static constexpr std::array entries = {
        std::pair{CloudBillingReason::none, qint64(0)},
        std::pair{CloudBillingReason::success, qint64(1)},
        std::pair{CloudBillingReason::silent, qint64(2)},
        std::pair{CloudBillingReason::legacyCancelFree, qint64(3)},
        std::pair{CloudBillingReason::cancelAfterUpload, qint64(4)},
        std::pair{CloudBillingReason::cancelAfterASR, qint64(5)},
        std::pair{CloudBillingReason::failedRefund, qint64(6)},
        std::pair{CloudBillingReason::invalidAudio, qint64(7)},
        std::pair{CloudBillingReason::abnormalFile, qint64(8)},
        std::pair{CloudBillingReason::unknown, qint64(-1)},
    };
};
