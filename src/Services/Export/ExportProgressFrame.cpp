/*
 * Stamps one ffmpeg snapshot with the times of the run and of the output, and wraps the finished
 * record in a progress event.
 */
#include "Services/Export/ExportProgressFrame.h"

#include <algorithm>

ExportEvent ExportProgressFrame::event(const FFmpegProgress &progress, const QStringList &params,
                                       const QStringList &configParams) const
{
    // Read once, so that both elapsed times are measured to the same instant.
    const auto now = ExportProgressBuilder::Clock::now();
    // outTimeMs is passed as microseconds, the unit of totalMicroseconds.
    const auto percentages = ExportProgressBuilder::calculateProgress(progress.outTimeMs, totalMicroseconds,
                                                                      outputIndex, totalSegments, runStart, now);
    ExportProgressState state = ExportProgressBuilder::buildProgressState(
        progress, percentages, settings, params, configParams, container, segmentIndex, outputIndex, totalSegments);
    state.outputElapsedSeconds = std::max(0.0, std::chrono::duration<double>(now - outputStart).count());
    return ExportEvent::progress(state);
}
