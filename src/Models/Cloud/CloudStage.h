/*
 * Names the stages of a cloud task and ties them to the integers the service uses, so that the
 * generic IntCode functions can translate both ways through the table.
 */
#pragma once

#include "Models/IntCodeEnum.h"

#include <array>
#include <utility>

// The stage a cloud task is in; also the code of one of its steps.
enum class CloudStage { awaitingUpload, uploaded, queued, prechecking, submitting, recognizing, finalizing, canceling, succeeded, failed, canceled, expired, unknown };

template <>
struct IntCodeTable<CloudStage> {
    static constexpr CloudStage unknown = CloudStage::unknown;
    // These numbers are not interchangeable with those of CloudTaskStatus: queued is 3 here and 10
    // there. A stage added to the enumeration needs its pair here, or its code reads as unknown.
    static constexpr std::array entries = {
        std::pair{CloudStage::awaitingUpload, qint64(1)},
        std::pair{CloudStage::uploaded, qint64(2)},
        std::pair{CloudStage::queued, qint64(3)},
        std::pair{CloudStage::prechecking, qint64(4)},
        std::pair{CloudStage::submitting, qint64(5)},
        std::pair{CloudStage::recognizing, qint64(6)},
        std::pair{CloudStage::finalizing, qint64(7)},
        std::pair{CloudStage::canceling, qint64(8)},
        std::pair{CloudStage::succeeded, qint64(50)},
        std::pair{CloudStage::failed, qint64(51)},
        std::pair{CloudStage::canceled, qint64(52)},
        std::pair{CloudStage::expired, qint64(53)},
        std::pair{CloudStage::unknown, qint64(-1)},
    };
};

inline qint64 cloudStageCode(CloudStage stage)
{
    return IntCode::code(stage);
}
