#pragma once

#include "Models/Export/SegmentExportSettings.h"

// The export settings actually used for one segment of a run; the export
// workflow writes them back into the segment.
struct PreparedExportSettings {
    int segmentId = 0; // the segment's index in the segment list
    SegmentExportSettings settings;
};
