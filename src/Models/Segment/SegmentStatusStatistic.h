#pragma once

#include "Models/ExportType.h"

#include <QString>

#include <optional>

// One row of the segment statistics: segments of one status and their total
// duration. Rows are told apart by the first four fields.
struct SegmentStatusStatistic {
    bool isDiscarded = false;
    std::optional<ExportType> exportType; // none for discarded and unmarked segments
    std::optional<QString> presetID;      // for user and built-in preset marks
    bool isLostPreset = false;
    qint64 count = 0;
    double duration = 0;

    friend bool operator==(const SegmentStatusStatistic &, const SegmentStatusStatistic &) = default;
};
