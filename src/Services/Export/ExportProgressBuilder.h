#pragma once

#include "Models/Export/ExportFormat.h"
#include "Models/Export/ExportProgressState.h"
#include "Models/Export/SegmentExportSettings.h"
#include "Models/FFmpegProgress.h"

#include <QString>
#include <QStringList>

#include <chrono>

// Turns the progress of one ffmpeg run into the export progress records the
// export workflow shows. Pure; callable from any thread.
namespace ExportProgressBuilder {

using Clock = std::chrono::steady_clock;

struct Percentages {
    double segmentPercent = 0; // this output, 0…100
    double overallPercent = 0; // the whole run, 0…100
    QString elapsed;           // "H:MM:SS" since the run started
};

// Whole microseconds of a length in seconds, truncated; 0 for a negative or
// non-finite length, and the largest count for one too long to count.
qint64 lengthMicroseconds(double seconds);

// ffmpeg reports a negative out time while it primes its encoders and keeps the
// last number when it prints "N/A"; neither may show as a negative or
// meaningless percentage, so both percentages are kept within 0…100. Every
// output of a run weighs the same, whatever its length.
Percentages calculateProgress(qint64 outTimeMicroseconds, qint64 totalMicroseconds, int outputIndex,
                              int totalSegments, Clock::time_point startTime, Clock::time_point now = Clock::now());

// The progress record of one output. The settings describe what the output was
// resolved to; `effectiveParams` are the arguments actually running (without the
// command head and the output path) and `configParams` the extra arguments.
ExportProgressState buildProgressState(const FFmpegProgress &progress, const Percentages &percentages,
                                       const SegmentExportSettings &settings, const QStringList &effectiveParams,
                                       const QStringList &configParams, ExportFormat resolvedFormat, int segmentIndex,
                                       int outputIndex, int totalSegments);

} // namespace ExportProgressBuilder
