#pragma once

#include "Models/RawValueEnum.h"

// The state of one step of a recognition run's log.
enum class SubtitleLogStatus { running, done, error };

template <>
struct RawValueTable<SubtitleLogStatus> {
    static constexpr std::string_view typeName = "SubtitleLogStatus";
    static constexpr std::array entries = {
        std::pair{SubtitleLogStatus::running, std::string_view("running")},
        std::pair{SubtitleLogStatus::done, std::string_view("done")},
        std::pair{SubtitleLogStatus::error, std::string_view("error")},
    };
};
