#include "Services/Export/ExportProgressFrame.h"

ExportEvent ExportProgressFrame::event(const FFmpegProgress &progress, const QStringList &params,
                                       const QStringList &configParams) const
{
    const auto percentages = ExportProgressBuilder::calculateProgress(progress.outTimeMs, totalMicroseconds,
                                                                      outputIndex, totalSegments, runStart);
    return ExportEvent::progress(ExportProgressBuilder::buildProgressState(
        progress, percentages, settings, params, configParams, container, segmentIndex, outputIndex, totalSegments));
}
