#pragma once

#include "Models/ExportEvent.h"
#include "Models/ExportFormat.h"
#include "Models/FFmpegProgress.h"
#include "Models/SegmentExportSettings.h"
#include "Services/ExportProgressBuilder.h"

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

    ExportEvent event(const FFmpegProgress &progress, const QStringList &params, const QStringList &configParams) const;
};
