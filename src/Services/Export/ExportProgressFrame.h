#pragma once

#include "Models/Export/ExportEvent.h"
#include "Models/Export/ExportFormat.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/FFmpegProgress.h"
#include "Services/Export/ExportProgressBuilder.h"

#include <QStringList>

// Where one ffmpeg run stands among the outputs of an export and what it was
// resolved to: everything a progress record of that run needs besides ffmpeg's
// own snapshot and the arguments running.
struct ExportProgressFrame {
    SegmentExportSettings settings;
    ExportFormat container = ExportFormat::mp4;
    qint64 totalMicroseconds = 0;
    int segmentIndex = 0;
    int outputIndex = 1;
    int totalSegments = 1;
    ExportProgressBuilder::Clock::time_point runStart;
    // When this output's ffmpeg started: the remaining time of a run of outputs
    // of unequal cost follows the output running at its own pace.
    ExportProgressBuilder::Clock::time_point outputStart = ExportProgressBuilder::Clock::now();

    ExportEvent event(const FFmpegProgress &progress, const QStringList &params, const QStringList &configParams) const;
};
